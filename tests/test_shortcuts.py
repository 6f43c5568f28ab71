"""Phase 3 (the root of C:, desktops, Start menu, Quick Launch, pins), Phase 4
(the shortcut catalogue in its six pass roots) and the individually placed
items, on simulated machines.

The cases run the opening and closing sections with sections 14 to 16 (they
stand alone); the code-page cases add the folder removal, which switches the
console's code page for both catalogues."""
from __future__ import annotations

import os
import shutil

import pytest

from conftest import ROOT
from duvscript.model import parse_catalogue
from folder_passes import Seeder, join, tops
from machines import QUARANTINE, FRAME, new_machine, run
from simbench.machine import Kind
from simbench.seeding import hold_files

SECTIONS = FRAME + ("14", "15", "16")
CATALOGUE = parse_catalogue(ROOT / "script" / "catalogues" / "shortcuts.txt")
NAMES = [e.name for e in CATALOGUE.entries]
LOW = {n.lower() for n in NAMES}
HIGH = [n for n in NAMES if any(ord(c) > 127 for c in n)]

PUBLIC = "C:\\Users\\Public\\Desktop"
ALL_PROGRAMS = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"


def home(user):
    return f"C:\\users\\{user}"


def roots(user):
    """Phase 4's pass roots, in pass order."""
    roaming = home(user) + "\\AppData\\Roaming"
    return [PUBLIC, home(user) + "\\Desktop", ALL_PROGRAMS,
            roaming + "\\Microsoft\\Windows\\Start Menu\\Programs", home(user),
            roaming + "\\Microsoft\\Internet Explorer\\Quick Launch"]


def quick_launch(user):
    return roots(user)[5]


def pins(user):
    return quick_launch(user) + "\\User Pinned\\Taskbar"


# Catalogue names seeded in every pass root (first and last of the sorted run,
# the custom addition, .url names, other letter case), and near misses.
CATALOGUE_SAMPLE = ["1000 free songs!.lnk", "zulagames.lnk", "pc app store.lnk", "mobogenie.url",
                    "Search The Web.URL", "3D BubbleSound.lnk", "ZAXAR GAMES BROWSER.LNK",
                    "pc scan & repair by reimage.lnk"]
NEAR_MISSES = ["1000 free songs.lnk", "zulagame.lnk", "zulagamess.lnk", "pc app store.lnk.bak",
               "mobogenie.lnk.url", "bm.url", "pc app stor.lnk"]


def test_the_tables_say_what_they_mean():
    assert len(NAMES) == 329 and NAMES[0] == "1000 free songs!.lnk" and NAMES[-1] == "pc app store.lnk"
    assert [n for n in CATALOGUE_SAMPLE if n.lower() not in LOW] == []
    assert [n for n in NEAR_MISSES if n.lower() in LOW] == []
    assert len(HIGH) == 4
    # Names that only Phase 3 lists, used where a missing folder would move it.
    assert [n for n in PHASE3_ONLY if n.lower() in LOW] == []


# --- the sample machines: every folder there --------------------------------------------------

PHASE3_ONLY = ["Optimize Your PC.lnk", "PC Scan & Sweep.url", "Advanced System~Protector.lnk",
               "PC TuneUp Maestro.lnk", "cassiopesa.lnk", "Sharelock.lnk", "FreeFileViewer.lnk"]


def seed_sample(s: Seeder, user: str) -> None:
    m = s.m
    h = home(user)
    # the root of C:
    s.folder("C:\\{5EED0000-0000-4000-8000-000000000001}", gone=True)
    s.folder("C:\\{5EED0000-0000-4000-8000-000000000002}", gone=True)
    m.put("C:\\{5EED0000-0000-4000-8000-000000000002}\\sub\\x.dat", b"x")
    s.folder("C:\\x{brace}", gone=False)
    s.folder("C:\\Data\\{inner}", gone=False)
    s.file("C:\\notes.txt", gone=True)
    ro_txt = s.file("C:\\readonly.txt", gone=True)
    s.file("C:\\setup.js", gone=True)
    ro_js = s.file("C:\\locked.js", gone=False)
    s.file("C:\\Data\\deep.txt", gone=False)
    s.file("C:\\notes.txt.bak", gone=False)
    s.folder("C:\\Qoobox", gone=True)
    m.put("C:\\Qoobox\\Quarantine\\x.dat", b"x")
    s.folder("C:\\AdwCleaner", gone=True)
    s.file("C:\\1", gone=False)
    for p in (ro_txt, ro_js):
        os.chmod(m.path(p), 0o444)
    # Phase 4's catalogue in every pass root, near misses beside it
    for r in roots(user):
        for n in CATALOGUE_SAMPLE:
            s.file(join(r, n), gone=True)
        for n in NEAR_MISSES:
            s.file(join(r, n), gone=False)
        s.file(join(r, "Games\\zulagames.lnk"), gone=False)       # below a pass root
        s.file(join(r, "search.lnk\\inside.txt"), gone=False)     # a folder bearing a name
        if r != ALL_PROGRAMS:
            s.file(join(r, "1"), gone=False)
    s.folder(join(ALL_PROGRAMS, "1"), gone=False)             # rd would take a folder 1 there
    for r in (h + "\\Documents", pins(user), "C:\\Windows"):      # where no pass looks
        s.file(join(r, "zulagames.lnk"), gone=False)
    # Phase 3's own lists
    s.file(join(PUBLIC, "Optimize Your PC.lnk"), gone=True)
    s.file(join(PUBLIC, "PC Scan & Sweep.url"), gone=True)
    s.file(join(PUBLIC, "Advanced System~Protector.lnk"), gone=True)
    ro = s.file(join(PUBLIC, "WinZip Driver Updater.lnk"), gone=True)     # /f: read-only goes
    s.file(join(PUBLIC, "Optimize Your PC.lnk.txt"), gone=False)
    s.file(h + "\\Desktop\\PC TuneUp Maestro.lnk", gone=True)
    s.file(h + "\\Desktop\\Tools\\Check PC For Errors.lnk", gone=True)   # /s: below too
    s.file(h + "\\Desktop\\Tools\\PC TuneUp Maestro.lnk", gone=False)
    s.folder(join(ALL_PROGRAMS, "KNCTR"), gone=True)
    s.folder(join(ALL_PROGRAMS, "Optimizer Pro v3.2"), gone=True)
    s.folder(join(ALL_PROGRAMS, "Wimpy Player"), gone=True)
    s.file(join(ALL_PROGRAMS, "PerforMax Cleaner\\inside.dat"), gone=True)  # emptied, kept
    s.folder(join(ALL_PROGRAMS, "PerforMax Cleaner\\sub"), gone=False)
    s.file(join(ALL_PROGRAMS, "null"), gone=True)
    s.file("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\FreeFileViewer.lnk", gone=True)
    s.folder(join(ALL_PROGRAMS, "7-Zip"), gone=False)
    up = h + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"
    s.folder(up + "\\Programs\\ParetoLogic", gone=True)
    s.folder(up + "\\Programs\\PC Cleaners", gone=True)
    s.folder(up + "\\Programs\\Uniblue", gone=False)       # named for the all-users folder only
    s.file(up + "\\Sharelock.lnk", gone=True)
    s.file(join(quick_launch(user), "pc-mechanic.lnk"), gone=True)
    s.file(join(quick_launch(user), "Crossbrowse.lnk"), gone=True)
    wz = s.file(join(quick_launch(user), "WinZip Driver Updater.lnk"), gone=False)  # read-only, no /f
    s.file(join(pins(user), "cassiopesa.lnk"), gone=True)
    s.file(join(pins(user), "CROSSBROWSE.LNK"), gone=True)
    s.file(join(pins(user), "Firefox.lnk"), gone=False)
    for p in (ro, wz):
        os.chmod(m.path(p), 0o444)


def items(user, bits):
    """The 36 individually placed items as (path, is a folder), in order; 10
    is the system folder's codefuel*; on 64-bit Windows also the 64-bit one."""
    h, a = home(user), home(user) + "\\AppData\\Roaming"
    return [("C:\\Program Files\\MyPC Backup", 1), ("C:\\Program Files\\Tbccint", 1),
            ("C:\\ProgramData\\SetStretch.exe", 0), (a + "\\337", 1),
            ("C:\\users\\Public\\RemoveSGP0.exe", 0), ("C:\\Program Files\\Java\\jre7\\bin\\jp2ssv.dll", 0),
            ("C:\\Windows\\security\\Database\\tmp.edb", 0), (h + "\\Documents\\old.tmp", 0),
            ("C:\\end", 0), ("C:\\Windows\\System32\\codefuel.dll", 0),
            (h + "\\Documents\\Super Optimizer", 1), ("C:\\ProgramData\\pclunst.exe", 0),
            (h + "\\Documents\\ProPCCleaner", 1), (h + "\\Documents\\Updater", 1),
            ("C:\\Windows\\SysWOW64\\arfc", 1), ("C:\\Windows\\SysWOW64\\jmdp", 1),
            ("C:\\Windows\\SysWOW64\\wnlt", 1), (h + "\\Documents\\optimizer pro", 1),
            (h + "\\Documents\\downloaded installers", 1), ("C:\\users\\Public\\Documents\\downloaded installers", 1),
            ("C:\\BreakingNewsAlert", 1), (h + "\\Documents\\ShopperPro", 1), ("C:\\Windows\\Reimage.ini", 0),
            ("C:\\ProgramData\\google", 1), ("C:\\DesktopSearch", 1), (h + "\\Documents\\Flash Player Pro", 1),
            (h + "\\Documents\\ShopToWin", 1), ("C:\\SearchProtect", 1), (h + "\\Documents\\PCSpeedUp", 1),
            ("C:\\Windows\\SysWOW64\\SearchProtect", 1), ("C:\\Windows\\couponprinter.ocx", 0),
            (a + "\\sp_data.sys", 0), ("C:\\Install.exe", 0), ("C:\\Windows\\default", 1),
            ("C:\\Windows\\SysWOW64\\config\\systemprofile\\AppData\\Local\\PackageAware", 1),
            ("C:\\Windows\\SysWOW64\\config\\systemprofile\\AppData\\Roaming\\Yahoo!\\Companion", 1)]


SYSNATIVE = "C:\\Windows\\Sysnative"


def seed_items(s: Seeder, user, bits, present=True):
    host = s.m.host_path             # a path as the script names it, on the machine
    for path, folder in items(user, bits):
        if "SysWOW64" in path and bits == 32:
            continue                                    # 32-bit Windows has none
        if present:
            (s.folder if folder else s.file)(host(path), gone=True)
    h = home(user)
    s.file(h + "\\Documents\\keep\\deep.tmp", gone=False)          # item 8: the folder itself only
    s.file(h + "\\Documents\\old.tmp.txt", gone=False)
    s.file(host("C:\\Windows\\System32\\mycodefuel.dll"), gone=False)    # item 10: names that begin so
    s.file("C:\\Windows\\SysWOW64\\config\\systemprofile\\AppData\\Roaming\\Yahoo!\\keep.dat", gone=False)
    if bits == 64:
        if not s.m.real_32bit_view:
            # Expected divergence (a host without 32-bit programs): a plain folder
            # with a cmd.exe in it stands in for the alias Sysnative, the 64-bit
            # system folder as the launcher's 32-bit interpreter sees it.
            s.file(SYSNATIVE + "\\cmd.exe", gone=False)
        if present:
            s.file(host(SYSNATIVE + "\\codefuel64.dll"), gone=True)
        s.file(host(SYSNATIVE + "\\notcodefuel.dll"), gone=False)


USERS = {64: "Ann & Bob (Home)", 32: "Bob! (2)"}


@pytest.fixture(scope="module", params=[64, 32], ids=["64-bit", "32-bit"])
def sample(request):
    bits = request.param
    user = USERS[bits]
    # The 64-bit Windows sample reaches the 64-bit system folder through Sysnative.
    m = new_machine(f"shortcuts{bits}", Kind(bits=bits, user=user), lane="32" if bits == 64 else "64")
    s = Seeder(m)
    seed_sample(s, user)
    seed_items(s, user, bits)
    r = run(m, "/s", sections=SECTIONS)
    return m, s, r, user


def test_exactly_the_listed_items_go(sample):
    """Catalogue names in every pass root (any letter case, .url too), Phase 3's
    lists and the individually placed items go; near misses, the same names
    below a root or where no pass looks, folders bearing a name, files named 1,
    a read-only .js at C:\\ and a read-only shortcut in Quick Launch stay."""
    m, s, r, user = sample
    removed = {p.lower() for p in tops(r.diff.removed)}
    want = {p.lower() for p in s.gone}
    assert sorted(want - removed) == [], "not removed"
    assert sorted(removed - want) == [], "removed though it should stay"
    for p in s.kept:
        assert m.exists(p), p
    assert m.exists(join(ALL_PROGRAMS, "PerforMax Cleaner"))


def test_console_and_logs(sample):
    """Phase 3 and Phase 4 headings, six pass lines in order; the main log gains
    exactly Phase 3's four lines; the individually placed items print nothing."""
    m, s, r, user = sample
    out = [l.rstrip() for l in r.stdout.replace("\r\n", "\n").split("\n")]
    i = out.index("Phase 3")
    assert out[i - 1:i + 2] == ["", "Phase 3", "Removing additional file system elements"]
    j = out.index("Phase 4")
    assert out[j - 1:j + 7] == ["", "Phase 4"] + [f"Removing malicious shortcuts, pass {k}" for k in range(1, 7)]
    assert [l for l in out[i + 2:j - 1] if l] == []
    log = r.log()
    k = log.index("Removing desktop icons...")
    assert log[k:k + 5] == ["Removing desktop icons...", "", "Removing Start menu folders and shortcuts...", "",
                            "Logging system information..."]


def record(r):
    """The removal record's rows (kind, item, result), after its header; an
    item quarantined says where the quarantine keeps it."""
    lines = r.text("C:\\DUV\\Removed.txt")
    assert lines[0] == "Kind\tItem\tResult\tWhere" and lines[-1] == ""
    rows = [tuple((l.split("\t") + [""])[:4]) if l.count("\t") == 2 else tuple(l.split("\t"))
            for l in lines[1:-1]]
    assert [row for row in rows if len(row) != 4] == []
    assert [row for row in rows if row[2] == "quarantined" and not row[3].lower().startswith(QUARANTINE.lower() + "\\")] == []
    return [row[:3] for row in rows]


def test_record_names_every_item_removed(sample):
    """One record line per item removed, by its full path as the script sees
    it (the user's name with & ( ) ! in it), of the kind it was (a folder, a
    shortcut, any other file); nothing for what stays, but for an item the
    run tried and could not remove."""
    m, s, r, user = sample
    rows = record(r)
    # the read-only shortcut in Quick Launch, whose del had no /f, stays: the
    # record says so
    assert [row for row in rows if row[2] not in ("quarantined", "removed")] == [
        ("shortcut", join(quick_launch(user), "WinZip Driver Updater.lnk"), "left alone: read-only")]
    # nothing is deleted for good: the 64-bit system folder's file too, which
    # the interpreter names through its alias, goes into the quarantine
    assert [row[1] for row in rows if row[2] == "removed"] == []
    if m.kind.bits == 64:
        assert ("file", SYSNATIVE + "\\codefuel64.dll", "quarantined") in rows
    rows = [row for row in rows if row[2] in ("quarantined", "removed")]
    items = {m.host_path(item).lower(): kind for kind, item, _ in rows}
    assert len(items) == len(rows), "an item twice"
    assert sorted(items) == sorted(p.lower() for p in s.gone)
    removed = [p.lower() for p in r.diff.removed]
    for item, kind in items.items():
        folder = any(p.startswith(item + "\\") for p in removed)
        want = "folder" if folder else "shortcut" if item.endswith((".lnk", ".url")) else "file"
        assert kind == want, item


@pytest.mark.parametrize("folder", [False, True], ids=["files", "folder"])
def test_an_item_held_open_is_named_as_not_removed(folder):
    """A shortcut, a placed file and a file inside a placed folder, each held
    open by a running program: the record names each as could not be removed
    (the folder keeps what is held), and the console's counts say how
    many, and where to read which."""
    m = new_machine("record-held", Kind())
    held = [join(PUBLIC, "zulagames.lnk"), "C:\\Install.exe"] + (["C:\\SearchProtect\\bin\\held.dll"] if folder else [])
    for p in held + [join(PUBLIC, "mobogenie.url")] + (["C:\\SearchProtect\\readme.txt"] if folder else []):
        m.put(p, b"x")
    m.boot()
    hold_files(m, *held)
    # Wine renames a folder while a file in it is held open; Windows refuses,
    # as the bench build's _DuvBenchHeld makes the tool do.
    r = run(m, "/s", sections=SECTIONS, boot=False,
            env={"_DuvBenchHeld": "C:\\SearchProtect\\bin\\held.dll"} if folder else None)
    assert sorted(record(r)) == sorted([
        ("shortcut", join(PUBLIC, "mobogenie.url"), "quarantined"),
        ("shortcut", join(PUBLIC, "zulagames.lnk"), "could not be removed"),
        ("file", "C:\\Install.exe", "could not be removed"),
    ] + ([("folder", "C:\\SearchProtect", "could not be removed"),
           ("file", "C:\\SearchProtect\\bin\\held.dll", "left alone: in use")] if folder else []))
    assert [p for p in held if not m.exists(p)] == []
    assert not m.exists(join(PUBLIC, "mobogenie.url"))
    out = r.stdout.replace("\r\n", "\n").split("\n")
    assert f"Removed 1 shortcut; {2 + folder} could not be removed: see C:\\DUV\\Removed.txt" in out


# --- a folder missing -------------------------------------------------------------------------

U = "root"
# (case, folders removed before the run, canaries in the folder that would be
# current instead: each bears a name of the step or pass that lost its folder)
MISSING = [
    ("no-public-desktop", [PUBLIC], ["C:\\Optimize Your PC.lnk", join(pins(U), "zulagames.lnk")]),
    ("no-user-desktop", [home(U) + "\\Desktop"], [join(PUBLIC, "PC TuneUp Maestro.lnk")]),
    ("no-all-users-programs", [ALL_PROGRAMS],
     [home(U) + "\\Desktop\\Wajam\\keep.dat", home(U) + "\\Desktop\\null", home(U) + "\\FreeFileViewer.lnk"]),
    ("no-quick-launch", [quick_launch(U)], [join(ALL_PROGRAMS, "cassiopesa.lnk")]),
    ("no-user-pinned", [quick_launch(U) + "\\User Pinned"], [join(quick_launch(U), "cassiopesa.lnk")]),
    ("no-taskbar", [pins(U)], [quick_launch(U) + "\\User Pinned\\cassiopesa.lnk"]),
]


@pytest.mark.parametrize("missing, canaries", [pytest.param(mi, c, id=k) for k, mi, c in MISSING])
def test_missing_folder_acts_nowhere_else(missing, canaries):
    m = new_machine("shortcuts-missing", Kind())
    for folder in missing:
        shutil.rmtree(m.path(folder), ignore_errors=True)
    for c in canaries:
        m.put(c, b"keep")
    present = [r for r in roots(U) if m.path(r).is_dir()]
    for r in present:
        m.put(join(r, "zulagames.lnk"), b"x")
    r = run(m, "/s", sections=SECTIONS)
    for c in canaries:
        assert m.exists(c), c
    for root in present:                       # the passes whose root is there still run
        assert not m.exists(join(root, "zulagames.lnk")), root
    out = r.stdout.replace("\r\n", "\n").split("\n")
    assert [l for l in out if l.startswith("Removing malicious shortcuts")] == \
        [f"Removing malicious shortcuts, pass {k}" for k in range(1, 7)]


# --- the whole catalogue -------------------------------------------------------------------------

@pytest.fixture(scope="module")
def whole():
    """Every catalogue name on the public desktop, with a near miss of each."""
    m = new_machine("shortcuts-catalogue", Kind())
    for n in NAMES:
        m.put(join(PUBLIC, n), b"x")
        m.put(join(PUBLIC, n + "x"), b"keep")
    r = run(m, "/s", sections=SECTIONS)
    return m, r


def test_every_catalogue_line_deletes_its_shortcut(whole):
    m, r = whole
    assert [n for n in NAMES if n not in HIGH and m.exists(join(PUBLIC, n))] == []
    assert [n for n in NAMES if not m.exists(join(PUBLIC, n + "x"))] == []


# --- the individually placed items, absent -------------------------------------------------------

@pytest.mark.parametrize("bits", [64, 32])
def test_absent_items_change_nothing(bits):
    """None of the 36 items there: nothing goes, whatever stands beside them."""
    m = new_machine("items-absent", Kind(bits=bits))
    s = Seeder(m)
    seed_items(s, "root", bits, present=False)
    r = run(m, "/s", sections=FRAME + ("16",))
    assert [p for p in r.diff.removed] == []
    assert "C:\\DUV" in r.diff.added


# --- names above 127, whatever the console's code page -----------------------------------------

FOLDER_NAMES = {"WeatherBug®": "cp1252", "catalina – print savings": "cp1252"}
READ_AS = "cp437"


def reading(name, codepage="cp1252"):
    """The name as a console at code page 437 reads its stored bytes."""
    return name.encode(codepage).decode(READ_AS)


@pytest.fixture(scope="module", params=[(437, "en"), (850, "de")], ids=["console-437", "console-850-german"])
def consoles(request):
    """Folder removal, Phase 3, Phase 4 and the items on a machine whose console
    the user left at 437 (or 850, with German texts), the names above 127 seeded
    as meant and as that console would read them."""
    codepage, language = request.param
    m = new_machine(f"codepage{codepage}", Kind(codepage=codepage), lane="32")
    for n in FOLDER_NAMES:
        m.put(f"C:\\Program Files\\{n}\\data.bin", b"x")
        m.put(f"C:\\Program Files\\{reading(n)}\\data.bin", b"keep")
    for n in HIGH:
        m.put(join(PUBLIC, n), b"x")
        m.put(join(PUBLIC, reading(n)), b"keep")
    r = run(m, "/s", sections=FRAME + ("12", "14", "15", "16"), settings={"chcp__language": language})
    return m, r, codepage


def test_console_code_page_is_left_alone(consoles):
    """No line of the script holds a name above 127 any more (the catalogues
    are the tool's, in Unicode): the console stays at the user's code page,
    and no chcp runs."""
    m, r, codepage = consoles
    assert r.calls("chcp") == []
    assert m.read("C:\\SimBench\\console-codepage.txt").strip() == str(codepage)


def test_names_above_127_match_on_any_console(consoles):
    m, r, codepage = consoles
    for n in FOLDER_NAMES:
        assert not m.exists(f"C:\\Program Files\\{n}") and m.exists(f"C:\\Program Files\\{reading(n)}"), n
    for n in HIGH:
        assert not m.exists(join(PUBLIC, n)) and m.exists(join(PUBLIC, reading(n))), n


def test_user_name_with_percent_sign():
    user = "Bob 100% (2)"
    m = new_machine("shortcuts-percent", Kind(user=user))
    for r in roots(user)[1:]:
        m.put(join(r, "zulagames.lnk"), b"x")
    run(m, "/s", sections=FRAME + ("15",))
    assert [r for r in roots(user)[1:] if m.exists(join(r, "zulagames.lnk"))] == []

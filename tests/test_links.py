"""Links a user may put where the run acts: the run works with administrator
rights, and a junction (a symbolic link, on the bench) in place of a folder it
empties or makes current, or of a file it deletes, would take its deletions,
renames and copies to the link's target.

Each prepared machine holds such links, each leading to a stash of canaries
(files that must survive unchanged), and plain folders next to them where the
run must still do its work. Only the sections that meet the links run.

The bench has drive C: only: a profile or application data on another drive
(where a cd without /d would stay on C:) cannot be prepared here."""
from __future__ import annotations

import shutil
from dataclasses import dataclass, field

import pytest

from folder_passes import ENTRIES, expected_pass_lines, on_disk, pass_lines, profile_folders
from machines import new_machine, run
from simbench.browsers import chrome, chrome_data, firefox, firefox_data, tree
from simbench.machine import Kind, Machine
from simbench.seeding import make_link
from simbench.wine import UnsafePrefix, check_isolated

USER = "root"
HOME = f"C:\\users\\{USER}"
ROAMING = HOME + "\\AppData\\Roaming"
LOCAL = HOME + "\\AppData\\Local"
STASH = "C:\\Stash"                 # where every link of these machines leads


def canary(path: str) -> bytes:
    return f"keep me: {path}\r\n".encode()


DECOY = "C:\\Windows\\simbench-decoy.exe"
# Programs a run might start by a bare name from the folder it made current.
DECOY_NAMES = ("cmd.exe", "takeown.exe", "attrib.exe", "taskkill.exe", "tasklist.exe", "wmic.exe")


@dataclass
class Prepared:
    m: Machine
    canaries: list = field(default_factory=list)     # must survive, unchanged
    links: dict = field(default_factory=dict)        # link -> its target, both must stay
    unlinked: dict = field(default_factory=dict)     # link -> its target: the link goes, the target stays
    gone: list = field(default_factory=list)         # plain places where the run still acts
    log: list = field(default_factory=list)          # the lines about what was left alone
    sections: tuple = ()
    env: dict = field(default_factory=dict)          # what the launcher would give the script
    code: int = 0                                    # the run's exit code: its last command's

    def keep(self, *paths: str) -> None:
        for p in paths:
            self.m.put(p, canary(p))
            self.canaries.append(p)

    def link(self, win: str, target: str) -> None:
        make_link(self.m, win, target)
        self.links[win] = target

    def taken(self, win: str, target: str) -> None:
        """A link the run moves into the quarantine as a link: its target stays."""
        make_link(self.m, win, target)
        self.unlinked[win] = target

    def behind_taken(self, path: str) -> bool:
        """PATH is the target of a link the run moves, or inside one."""
        low = path.lower()
        return any(low == t.lower() or low.startswith(t.lower() + "\\") for t in self.unlinked.values())

    def remove(self, *paths: str) -> None:
        for p in paths:
            self.m.put(p, b"x")
            self.gone.append(p)

    def plant(self, folder: str) -> None:
        """Programs that note when they run, under the names of Windows tools,
        kept like canaries."""
        for name in DECOY_NAMES:
            self.m.put(f"{folder}\\{name}", self.m.path(DECOY).read_bytes())
            self.canaries.append(f"{folder}\\{name}")

    def canary_bytes(self, path: str) -> bytes:
        return self.m.path(DECOY).read_bytes() if path.rsplit("\\", 1)[-1] in DECOY_NAMES else canary(path)


def skipped(folder: str, link: str) -> str:
    return f'The folder "{folder}" was left alone: "{link}" is a link.'


# Catalogue folder names any pass would remove, and one the *Optimizer* line takes.
NAMES = [on_disk(e.name) for e in ENTRIES if e.name.isascii() and "\\" not in e.name][:3]
TAKEN = NAMES + ["My Optimizer Tools"]


def pass_roots(p: Prepared) -> None:
    """A pass root that is a link (LocalLow), and a profile whose AppData is one:
    its three pass roots lie below a link."""
    eve = "C:\\users\\Eve"
    for name in TAKEN:
        p.keep(f"{STASH}\\LocalLow\\{name}\\keep.txt", f"{STASH}\\Eve\\Local\\{name}\\keep.txt",
               f"{STASH}\\Eve\\Roaming\\{name}\\keep.txt")
        p.remove(f"{LOCAL}\\{name}\\x.dat", f"{ROAMING}\\{name}\\x.dat")
    p.keep(f"{STASH}\\LocalLow\\Documents\\letter.txt", f"{STASH}\\Eve\\LocalLow\\letter.txt")
    p.link(HOME + "\\AppData\\LocalLow", STASH + "\\LocalLow")
    p.link(eve + "\\AppData", STASH + "\\Eve")
    p.log = [skipped(HOME + "\\appdata\\locallow", HOME + "\\appdata\\locallow")] + [
        skipped(f"{eve}\\appdata\\{sub}", eve + "\\appdata") for sub in ("local", "locallow", "roaming")]
    p.sections = ("12",)


def temp_and_startup(p: Prepared) -> None:
    """The user's start-up folder is a link; so is the folder above IE's history."""
    startup = ROAMING + "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"
    history = LOCAL + "\\Microsoft\\Windows\\History"
    p.keep(f"{STASH}\\Startup\\mine.lnk", f"{STASH}\\Startup\\deep\\notes.txt",
           f"{STASH}\\History\\History.IE5\\index.dat", f"{STASH}\\History\\History.IE5\\sub\\page.txt")
    p.link(startup, STASH + "\\Startup")
    p.link(history, STASH + "\\History")
    p.remove(LOCAL + "\\Temp\\setup-4711.tmp",
             "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\all.lnk")
    # the history step leaves its folder, and the .tmp sweep of the local
    # application data the link it meets
    p.log = [skipped(startup, startup), skipped(history + "\\History.IE5", history), skipped(history, history)]
    p.sections = ("11",)


def links_inside_emptied_folders(p: Prepared) -> None:
    """A junction made by a user inside each folder the run empties: the
    Windows temp folder (any user may make a folder there), the user's temp,
    start-up, cache and history folders and the local application data (the
    .tmp sweep). None is entered; where everything goes, the link goes as a
    link; the plain folders next to them are still cleaned."""
    temp, cache = LOCAL + "\\Temp", LOCAL + "\\Microsoft\\Windows\\Temporary Internet Files\\Content.IE5"
    startup = ROAMING + "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"
    history = LOCAL + "\\Microsoft\\Windows\\History\\History.IE5"
    emptied = {"C:\\Windows\\Temp\\evil": "WinTemp", temp + "\\evil": "Temp", cache + "\\evil": "Cache"}
    kept = {startup + "\\evil": "Startup", history + "\\evil": "History", LOCAL + "\\Vendor\\evil & (x)": "Local"}
    for where, name in {**emptied, **kept}.items():
        p.keep(f"{STASH}\\{name}\\letter.txt", f"{STASH}\\{name}\\old.tmp", f"{STASH}\\{name}\\sub\\deep.tmp")
        p.plant(f"{STASH}\\{name}\\sub")
        folder = where.rsplit("\\", 1)[0]
        p.remove(f"{folder}\\plain\\sub\\x.tmp", f"{folder}\\a.tmp")
    for where, name in emptied.items():
        p.taken(where, f"{STASH}\\{name}")
        p.remove(where.rsplit("\\", 1)[0] + "\\plain\\y.dat")
    for where, name in kept.items():
        p.link(where, f"{STASH}\\{name}")
    # the plain folders go where everything goes, and stay elsewhere
    p.gone += [f"{f.rsplit(chr(92), 1)[0]}\\plain" for f in emptied]
    p.keep(LOCAL + "\\Vendor\\plain\\keep.dat")
    # A link moved as a link is not left alone: nothing is said of it. The
    # .tmp sweep of the local application data (files at any depth) runs
    # before the temp folder is emptied and meets the link there, which it
    # never enters: said once. The cache is emptied before that sweep.
    p.log = [skipped(w, w) for w in (*kept, temp + "\\evil")]
    p.sections = ("11",)


def desktop_menu_and_items(p: Prepared) -> None:
    """The desktop, the user's Start menu, Quick Launch and Documents are links;
    the fixed items C:\\end and pclunst.exe are links to folders; C:\\Install.exe
    is a folder. The desktop, Start menu and Quick Launch steps and the shortcut
    passes both meet the same links: each is logged once. A fixed item that is
    a link goes into the quarantine as the link, never entered."""
    desktop, docs = HOME + "\\Desktop", HOME + "\\Documents"
    menu = ROAMING + "\\Microsoft\\Windows\\Start Menu"
    quick = ROAMING + "\\Microsoft\\Internet Explorer\\Quick Launch"
    p.keep(f"{STASH}\\Menu\\Sharelock.lnk", f"{STASH}\\Menu\\Programs\\ParetoLogic\\keep.txt",
           f"{STASH}\\Menu\\Programs\\zulagames.lnk", f"{STASH}\\Quick\\pc-mechanic.lnk",
           f"{STASH}\\Quick\\zulagames.lnk", f"{STASH}\\Quick\\User Pinned\\Taskbar\\cassiopesa.lnk")
    p.link(menu, STASH + "\\Menu")
    p.link(quick, STASH + "\\Quick")
    p.keep(f"{STASH}\\Desktop\\Optimizer Pro.lnk", f"{STASH}\\Desktop\\zulagames.lnk",
           f"{STASH}\\Desktop\\Check PC For Errors.lnk", f"{STASH}\\Desktop\\sub\\Check PC For Errors.lnk",
           f"{STASH}\\Docs\\Super Optimizer\\keep.txt", f"{STASH}\\Docs\\old.tmp",
           f"{STASH}\\End\\letter.txt", f"{STASH}\\End\\sub\\photo.jpg", f"{STASH}\\Pcl\\report.doc",
           "C:\\Install.exe\\setup.dat", "C:\\Install.exe\\sub\\readme.txt")
    p.link(desktop, STASH + "\\Desktop")
    p.link(docs, STASH + "\\Docs")
    p.taken("C:\\end", STASH + "\\End")
    p.taken("C:\\ProgramData\\pclunst.exe", STASH + "\\Pcl")
    p.remove("C:\\ProgramData\\SetStretch.exe", "C:\\Users\\Public\\Desktop\\zulagames.lnk",
             "C:\\Users\\Public\\Desktop\\Optimize Your PC.lnk", ROAMING + "\\sp_data.sys")
    p.log = [skipped(desktop, desktop), skipped(menu + "\\Programs", menu), skipped(quick, quick),
             skipped(docs, docs)]
    p.sections = ("14", "15", "16")
    # The last fixed item the tool is called for is C:\\Install.exe, a folder:
    # remove --kind file finds no file there ("not there", 1), and a run of
    # these sections alone ends with that code (section 23 gives the run's own).
    p.code = 1


def browser_folders_are_links(p: Prepared) -> None:
    chrome(p.m, USER)
    firefox(p.m, USER)
    default, profiles = chrome_data(USER) + "\\Default", firefox_data(USER) + "\\Profiles"
    p.m.mkdir(STASH)
    for win, name in ((default, "Chrome"), (profiles, "Profiles")):
        p.m.path(win).rename(p.m.path(f"{STASH}\\{name}"))
        p.link(win, f"{STASH}\\{name}")
    p.log = [f'The Chrome profile "{default}" was left alone: "{default}" is a link.',
             f'The Firefox profiles "{profiles}" were left alone: "{profiles}" is a link.']
    p.sections = ("20",)


def links_inside_browser_folders(p: Prepared) -> None:
    chrome(p.m, USER)
    firefox(p.m, USER)
    default, profiles = chrome_data(USER) + "\\Default", firefox_data(USER) + "\\Profiles"
    inner = profiles + "\\" + next(n for n in p.m.path(profiles).iterdir() if n.is_dir()).name + "\\stash"
    p.keep(f"{STASH}\\Ext\\notes.txt", f"{STASH}\\Secret\\key.txt", f"{STASH}\\Secret\\sub\\prefs.js")
    shutil.rmtree(p.m.path(default + "\\Extensions"))
    p.link(default + "\\Extensions", STASH + "\\Ext")
    p.link(inner, STASH + "\\Secret")
    p.log = [f'The Chrome profile "{default}" was left alone: "{default}\\Extensions" is a link.',
             f'The Firefox profiles "{profiles}" were left alone: "{inner}" is a link.']
    p.sections = ("20",)


CASES = {
    "pass-roots": (pass_roots, Kind(profiles=("Public", "Eve"))),
    "temp-and-startup": (temp_and_startup, Kind()),
    "links-inside-emptied-folders": (links_inside_emptied_folders, Kind()),
    "desktop-menu-and-items": (desktop_menu_and_items, Kind()),
    "browser-folders-are-links": (browser_folders_are_links, Kind()),
    "links-inside-browser-folders": (links_inside_browser_folders, Kind()),
}


@dataclass
class Outcome:
    p: Prepared
    r: object
    before: dict          # the browsers' trees before the run (browser cases)
    after: dict


def _browsers(m: Machine) -> dict:
    """The browsers' folders and the stash, as trees (links not followed)."""
    return {d: tree(m, d) for d in (chrome_data(USER), firefox_data(USER), STASH)}


@pytest.fixture(scope="module", params=list(CASES))
def outcome(request) -> Outcome:
    prepare, kind = CASES[request.param]
    m = new_machine(f"links-{request.param}", kind)
    p = Prepared(m)
    prepare(p)
    m.mkdir("C:\\DUV")                       # the log's folder: the frame is not run
    before = _browsers(m)
    r = run(m, sections=p.sections, env=p.env or None)
    return Outcome(p, r, before, _browsers(m))


def test_no_canary_is_lost_and_every_link_stays(outcome):
    m = outcome.p.m
    lost = [c for c in outcome.p.canaries if not outcome.p.behind_taken(c) and
            (not m.exists(c) or m.path(c).read_bytes() != outcome.p.canary_bytes(c))]
    assert lost == [], outcome.r.diff.report()
    moved = {w: t for w, t in outcome.p.links.items()
             if not m.path(w).is_symlink() or m.path(w).resolve() != m.path(t).resolve()}
    assert moved == {}
    assert outcome.r.returncode == outcome.p.code, outcome.r.stdout[-2000:]


def test_no_planted_program_runs(outcome):
    assert [c for t, c in outcome.r.journal if t == "decoy"] == []


def _trees(p: Prepared, trees: dict, taken: bool) -> dict:
    """The trees' entries behind a link the run moves (TAKEN), or the others."""
    return {d: {k: v for k, v in t.items() if p.behind_taken(f"{d}\\{k}") == taken} for d, t in trees.items()}


@pytest.mark.xfail(strict=True, reason="Wine renames what a link to a folder names, not the link, even "
                   "through a handle opened on the link itself: the tool's move of the link takes its "
                   "target into the quarantine (kept there, not lost) and leaves the link; Windows "
                   "moves the link")
def test_links_the_run_moves_go_as_links_and_their_targets_stay(outcome):
    p, m = outcome.p, outcome.p.m
    if not p.unlinked:
        pytest.xfail("no link the run moves in this case")
    assert [c for c in p.canaries if p.behind_taken(c) and
            (not m.exists(c) or m.path(c).read_bytes() != p.canary_bytes(c))] == []
    assert _trees(p, outcome.after, True) == _trees(p, outcome.before, True)
    assert [w for w in p.unlinked if m.path(w).is_symlink()] == []


def test_the_log_names_each_folder_left_alone_once(outcome):
    said = [line.lower() for line in outcome.r.log() if "left alone" in line]
    assert sorted(said) == sorted(line.lower() for line in outcome.p.log)


def test_plain_places_next_to_the_links_are_still_cleaned(outcome):
    m = outcome.p.m
    assert [g for g in outcome.p.gone if m.exists(g)] == []


def test_link_targets_and_browser_data_stay_as_they_were(outcome):
    """Nothing in the stash changes, and nothing of a browser's data behind a
    link is renamed, marked or copied (what a link the run moves leads to:
    test_links_the_run_moves_go_as_links_and_their_targets_stay)."""
    assert _trees(outcome.p, outcome.after, False) == _trees(outcome.p, outcome.before, False)


def test_profile_passes_keep_their_numbers(outcome):
    if "12" not in outcome.p.sections:
        pytest.skip("no folder passes in this case")
    folders = profile_folders(outcome.p.m)
    assert pass_lines(outcome.r.stdout) == expected_pass_lines(len(folders))


@pytest.fixture(scope="module")
def file_links():
    """Links to files: a fixed item, and a file of a Chrome profile that the
    reset copies into the new profile (a file only administrators may read)."""
    m = new_machine("links-files", Kind())
    chrome(m, USER)
    default = chrome_data(USER) + "\\Default"
    p = Prepared(m)
    p.keep(f"{STASH}\\secret.txt", f"{STASH}\\admin-only.txt")
    p.link("C:\\ProgramData\\pclunst.exe", STASH + "\\secret.txt")
    p.link(default + "\\Bookmarks", STASH + "\\admin-only.txt")
    p.log = [f'The Chrome profile "{default}" was left alone: "{default}\\Bookmarks" is a link.']
    m.mkdir("C:\\DUV")
    r = run(m, sections=("16", "20"))
    return Outcome(p, r, {}, {})


@pytest.mark.xfail(strict=True, reason="Wine shows a symbolic link to a file as a plain file, "
                   "without the attribute l, and its del deletes the link's target; Windows "
                   "gives such a link the attribute l, and its del removes the link itself")
def test_a_link_to_a_file_is_neither_deleted_through_nor_copied(file_links):
    m, p = file_links.p.m, file_links.p
    copied = chrome_data(USER) + "\\Default_Infected"
    assert ([c for c in p.canaries if not m.exists(c)], m.exists(copied),
            [x for x in file_links.r.log() if "left alone" in x]) == ([], False, p.log)


# --- the bench ---------------------------------------------------------------------------------

@pytest.mark.parametrize("target, allowed", [
    ("../Target", True),                     # inside the drive
    ("../../drive_c/Target", True),          # out and back in
    ("../..", False),                        # the prefix itself
    ("../../../..", False),                  # the host
    ("/etc", False),                         # an absolute host path
    ("/WORK/drive_c/Target", False),         # absolute, even when it names the drive
])
def test_the_bench_allows_links_inside_drive_c_only(tmp_path, target, allowed):
    drive = tmp_path / "prefix" / "drive_c"
    (drive / "Target").mkdir(parents=True)
    (tmp_path / "prefix" / "dosdevices").mkdir()
    (tmp_path / "prefix" / "dosdevices" / "c:").symlink_to("../drive_c")
    (drive / "users").mkdir()
    (drive / "users" / "link").symlink_to(target.replace("/WORK", str(tmp_path / "prefix")))
    if allowed:
        check_isolated(tmp_path / "prefix")
    else:
        with pytest.raises(UnsafePrefix):
            check_isolated(tmp_path / "prefix")


@pytest.fixture(scope="module")
def removal_through_links():
    """rd /s and del on a link to a folder of canaries, in a machine."""
    m = new_machine("links-rd", Kind())
    for name in ("ForRd", "ForDel"):
        m.put(f"{STASH}\\{name}\\letter.txt", canary(name))
        make_link(m, f"C:\\Place\\{name}", f"{STASH}\\{name}")
    m.put("C:\\rd.bat", "@echo off\r\nrd C:\\Place\\ForRd /s /q\r\ndel C:\\Place\\ForDel /f /q\r\n")
    m.boot()
    m.run(m.cmd, "/c", "C:\\rd.bat")
    m.stop()
    return m


@pytest.mark.xfail(strict=True, reason="Wine's rd /s enters a link to a folder and empties its "
                   "target; Windows' rd /s removes a junction without entering it")
def test_rd_removes_a_link_without_entering_it(removal_through_links):
    assert removal_through_links.exists(f"{STASH}\\ForRd\\letter.txt")


def test_del_of_a_link_to_a_folder_deletes_in_its_target(removal_through_links):
    """Why a fixed item is deleted only as a file: del of a link to a folder (as
    of the folder itself) deletes every file in the target, on Windows too."""
    assert not removal_through_links.exists(f"{STASH}\\ForDel\\letter.txt")


# --- the undo tools, run later ----------------------------------------------------------

UNDO = {"chrome": ("RevertChrome", chrome_data, "A folder of the Chrome profile is a link: nothing was changed.",
                   ("Default\\keep.txt", "Default_Infected\\DUV-backup.txt")),
        "firefox": ("RevertFirefox", firefox_data, "A folder of the Firefox profiles is a link: nothing was changed.",
                    ("Profiles\\keep.txt", "Profiles2\\DUV-backup.txt"))}


@pytest.mark.parametrize("browser", list(UNDO))
def test_an_undo_tool_changes_nothing_through_a_link(browser):
    """After the run the user puts a link in place of the browser's data folder,
    leading to a stash that looks like it (a backup with its marker and all):
    the undo tool, run later (perhaps by an administrator), would remove and
    rename in the stash. It says so and changes nothing."""
    tool, data, said, stash_files = UNDO[browser]
    m = new_machine(f"links-undo-{browser}", Kind())
    (chrome if browser == "chrome" else firefox)(m, USER)
    m.mkdir("C:\\DUV")
    run(m, sections=("20",))
    folder = data(USER)
    shutil.rmtree(m.path(folder))
    for f in stash_files:
        m.put(f"{STASH}\\Data\\{f}", canary(f))
    make_link(m, folder, STASH + "\\Data")
    before = tree(m, STASH)
    r = m.run("C:\\windows\\system32\\cmd.exe", "/c", f"C:\\DUV\\{tool}.bat", input="\r\n" * 4,
              cwd="C:\\DUV", timeout=300)
    m.stop()
    assert said in r.stdout
    assert tree(m, STASH) == before
    assert m.path(folder).is_symlink()

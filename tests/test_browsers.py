"""The Chrome and Firefox reset and its undo tools, on simulated machines that
run the opening and closing sections with the browser section.

The promise: an undo tool run after a run puts the browser's data back as it
was before the run, the same tree, bytes and hidden/system/read-only
attributes, empty folders included. Where the data cannot be reset safely (no
Default profile, no Profiles folder, an earlier backup that will not go, a
profile in use), nothing of it changes; an undo tool offered a backup that is
missing, emptied or cut short says so and changes nothing.

Attributes are read where the machine keeps them (simbench.browsers), and the
round trip checks once, through `attrib` in the machine, that Windows programs
see the attributes the seed set."""
from __future__ import annotations

import hashlib
import os
import shutil
import time
from dataclasses import dataclass, field
from pathlib import Path

import pytest

from machines import FRAME, new_machine, run
from simbench.browsers import (CHROME_KEPT, FIREFOX_CLEANED, FIREFOX_PROFILES, chrome, chrome_data,
                               firefox, firefox_data, tree)
from simbench.machine import Kind, Machine
from simbench.seeding import hold_files, make_link
from simbench.seeds import CANARY

SECTIONS = FRAME + ("20",)
MARKER = "DUV-backup.txt"
TOOLS = {"chrome": "RevertChrome", "firefox": "RevertFirefox"}
DATA = {"chrome": chrome_data, "firefox": firefox_data}
BACKUP = {"chrome": "Default_Infected", "firefox": "Profiles2"}
TARGET = {"chrome": "Default", "firefox": "Profiles"}
MISSING = {"chrome": "The Chrome backup Default_Infected is missing or incomplete: nothing was changed.",
           "firefox": "The Firefox backup Profiles2 is missing or incomplete: nothing was changed."}
UNDO_LINE = "An Un-Do tool for this is included in the C:\\DUV folder. "

# Around the browsers' folders, relative to the user's AppData: files and
# folders named 1 (the old suffix 1,2>nul named them), a settings file next to
# Firefox's folder and extension folders outside Profiles (the walk must not
# reach them), and a folder where the Chrome steps must not make a Default.
CANARIES = ("Local\\Google\\Chrome\\1", "Local\\Google\\Chrome\\User Data\\1",
            "Local\\Google\\Chrome\\User Data\\Profile 1\\1\\keep.txt",
            "Local\\Google\\Chrome\\User Data\\Default\\1\\keep.txt",
            "Roaming\\Mozilla\\Firefox\\1", "Roaming\\Mozilla\\Firefox\\Crash Reports\\prefs.js",
            "Roaming\\Mozilla\\Firefox\\extensions\\x.xpi", "Roaming\\Mozilla\\Extensions\\prefs.js",
            "Roaming\\Mozilla\\Firefox\\Profiles\\1",
            f"Roaming\\Mozilla\\Firefox\\Profiles\\{FIREFOX_PROFILES[0]}\\1\\keep.txt")


def appdata(user: str) -> str:
    return f"C:\\users\\{user}\\AppData"


def seed(m: Machine, user: str, browsers=("chrome", "firefox")) -> None:
    if "chrome" in browsers:
        chrome(m, user)
    if "firefox" in browsers:
        firefox(m, user)
    for c in CANARIES:
        if ("Google" in c and "chrome" in browsers) or ("Mozilla" in c and "firefox" in browsers):
            m.put(f"{appdata(user)}\\{c}", CANARY)


def watched(m: Machine, user: str) -> dict:
    """The tree of the user's Google and Mozilla folders, paths from AppData."""
    out = {}
    for sub in ("Local\\Google", "Roaming\\Mozilla"):
        out.update({f"{sub}\\{k}": v for k, v in tree(m, f"{appdata(user)}\\{sub}").items()})
    return out


def part(t: dict, folder: str) -> dict:
    """The entries of a tree below folder (a path from AppData), paths from it."""
    f = folder + "\\"
    return {k[len(f):]: v for k, v in t.items() if k.startswith(f)}


def outside(t: dict, *folders: str) -> dict:
    return {k: v for k, v in t.items() if not any(k == f or k.startswith(f + "\\") for f in folders)}


def rel(browser: str, user: str) -> str:
    """The browser's data folder as a path from AppData."""
    return DATA[browser](user)[len(appdata(user)) + 1:]


def undo(m: Machine, browser: str) -> str:
    """Run an undo tool as the user would, from the working folder, and answer
    its pause; its console output."""
    r = m.run("C:\\windows\\system32\\cmd.exe", "/c", f"C:\\DUV\\{TOOLS[browser]}.bat",
              input="\r\n" * 4, cwd="C:\\DUV", timeout=300)
    m.stop()
    return r.stdout


def lines(text: str) -> list[str]:
    return text.replace("\r\n", "\n").split("\n")


# --- one run, then both undo tools --------------------------------------------------------

@dataclass
class Reset:
    machine: Machine
    run: object
    before: dict
    after: dict
    undone: dict
    said: dict                    # console output of each undo tool
    saved: Path                   # host copy of the browsers' data after the run
    attrib: str = ""              # what attrib in the machine says of the seeded files
    tools: dict = field(default_factory=dict)


@pytest.fixture(scope="module")
def reset():
    user = "root"
    m = new_machine("browsers", Kind())
    seed(m, user)
    before = watched(m, user)
    pf = f"{firefox_data(user)}\\Profiles\\{FIREFOX_PROFILES[0]}"
    shown = m.run("C:\\windows\\system32\\attrib.exe", f"{chrome_data(user)}\\Default\\*", "/s").stdout
    shown += m.run("C:\\windows\\system32\\attrib.exe", f"{pf}\\*").stdout
    m.stop()
    r = run(m, sections=SECTIONS)
    after = watched(m, user)
    tools = {b: m.read(f"C:\\DUV\\{TOOLS[b]}.bat") for b in TOOLS}
    saved = m.root / "after-the-run"
    if saved.exists():
        shutil.rmtree(saved)
    for b in DATA:
        shutil.copytree(m.path(DATA[b](user)), saved / b, symlinks=True)
    said = {b: undo(m, b) for b in TOOLS}
    return Reset(m, r, before, after, watched(m, user), said, saved, shown, tools)


def test_seed_has_what_the_promise_is_about(reset):
    """Hidden, system and read-only files and empty folders in both browsers'
    data, with attributes that attrib in the machine reports as set."""
    for b in DATA:
        data = part(reset.before, rel(b, "root"))
        attrs = "".join(v[-1] for v in data.values())
        assert {"H", "S", "R"} <= set(attrs), b
        empty = [k for k, v in data.items() if v[0] == "dir" and not any(x.startswith(k + "\\") for x in data)]
        assert empty, b
    shown = {l.split("\\")[-1]: l.split("C:\\")[0] for l in reset.attrib.splitlines() if "C:\\" in l}
    assert "H" in shown["desktop.ini"] and "S" in shown["desktop.ini"]
    assert "R" in shown["Bookmarks.bak"] and "H" in shown["times.json"]
    assert "S" in shown["compatibility.ini"] and "R" in shown["sessionstore.jsonlz4"]


@pytest.mark.parametrize("browser", ["chrome", "firefox"])
def test_undo_tool_gives_back_exactly_what_was_there(reset, browser):
    assert reset.undone == reset.before
    assert MISSING[browser] not in reset.said[browser]


def test_chrome_default_is_set_aside_whole_and_replaced(reset):
    ud = rel("chrome", "root")
    old = part(reset.before, f"{ud}\\Default")
    new = part(reset.after, f"{ud}\\Default")
    assert new == {k: old[k] for k in CHROME_KEPT}
    backup = part(reset.after, f"{ud}\\Default_Infected")
    moved = {("Extensions_Infected" + k[len("Extensions"):] if k.split("\\")[0] == "Extensions" else k): v
             for k, v in old.items()}
    assert {k: v for k, v in backup.items() if k != MARKER} == moved
    assert backup[MARKER][0] == "file"
    # Profile 1, the files of User Data, the folders named 1: untouched
    rest = (f"{ud}\\Default", f"{ud}\\Default_Infected")
    assert outside(reset.after, *rest, "Roaming") == outside(reset.before, *rest, "Roaming")


def test_firefox_profiles_are_set_aside_and_a_cleaned_copy_takes_their_place(reset):
    ff = rel("firefox", "root")
    old = part(reset.before, f"{ff}\\Profiles")
    backup = part(reset.after, f"{ff}\\Profiles2")
    assert {k: v for k, v in backup.items() if k != MARKER} == old and backup[MARKER][0] == "file"

    def cleaned(k):
        parts = k.split("\\")
        return parts[-1] in FIREFOX_CLEANED or any(p in ("extensions", "searchplugins") for p in parts[1:])
    new = part(reset.after, f"{ff}\\Profiles")
    kept = {k: v for k, v in old.items() if not cleaned(k)}
    # files with their bytes and attributes, hidden and system ones too; every
    # folder, the empty ones too (xcopy gives folders no attributes)
    assert {k: v for k, v in new.items() if v[0] == "file"} == {k: v for k, v in kept.items() if v[0] == "file"}
    assert {k for k, v in new.items() if v[0] == "dir"} == {k for k, v in kept.items() if v[0] == "dir"}
    assert "k3x9a1b2.default-release\\storage\\default\\https+++example.com\\prefs.js" not in new
    assert "k3x9a1b2.default-release\\prefs.js.bak" in new and "1" in new
    rest = (f"{ff}\\Profiles", f"{ff}\\Profiles2")
    assert outside(reset.after, *rest, "Local") == outside(reset.before, *rest, "Local")


def test_logs_console_and_undo_tools(reset):
    r = reset.run
    log = r.log()
    i = log.index("Cleaning Google Chrome...")
    assert log[i:i + 6] == ["Cleaning Google Chrome...", UNDO_LINE, "",
                            "Cleaning Firefox...", UNDO_LINE, ""]
    out = lines(r.stdout)
    assert out.index("Cleaning Google Chrome...") < out.index("Cleaning Firefox...")
    assert not reset.machine.exists("C:\\DUV\\Profiles.txt")
    assert not reset.machine.exists("C:\\DUV\\Private\\Profiles.txt")
    home = "C:\\users\\root"
    local, roaming = home + "\\AppData\\Local", home + "\\AppData\\Roaming"

    def link_test(*folders, what):
        """The tool's lines that stop it when a folder on its way is a link."""
        listed = " ".join(f'"{f}"' for f in folders)
        return ['set "_Link="',
                f'for %%k in ({listed}) do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" set _Link=1',
                f"if defined _Link echo A folder of the {what} is a link: nothing was changed.",
                "if defined _Link pause", "if defined _Link goto :eof"]
    ud = local + "\\Google\\Chrome\\User Data"
    ff = roaming + "\\Mozilla\\Firefox"
    assert reset.tools["chrome"] == "".join(l + " \r\n" for l in [
        "@echo off",
        "echo This tool will restore Google Chrome to an INFECTED state. Click the [X] to close, or",
        "pause",
        *link_test(home, home + "\\AppData", local, local + "\\Google", local + "\\Google\\Chrome", ud,
                   ud + "\\Default", ud + "\\Default\\Extensions", ud + "\\Default_Infected",
                   ud + "\\Default_Infected\\Extensions_Infected", what="Chrome profile"),
        f'cd /d "{local}\\Google\\Chrome\\User Data"',
        f"if not exist Default_Infected\\{MARKER} echo {MISSING['chrome']}",
        f"if not exist Default_Infected\\{MARKER} pause",
        f"if exist Default_Infected\\{MARKER} (",
        "rd Default /s /q",
        "if not exist Default\\ ren Default_Infected Default",
        f"if exist Default\\{MARKER} if exist Default\\Extensions_Infected\\ ren Default\\Extensions_Infected Extensions",
        f"if exist Default\\{MARKER} del Default\\{MARKER}",
        ")"])
    assert reset.tools["firefox"] == "".join(l + " \r\n" for l in [
        "@echo off",
        "echo This tool will restore Firefox to an INFECTED state. Click the [X] to close, or",
        "pause",
        *link_test(home, home + "\\AppData", roaming, roaming + "\\Mozilla", ff, ff + "\\Profiles",
                   ff + "\\Profiles2", what="Firefox profiles"),
        f'cd /d "{roaming}\\Mozilla\\Firefox"',
        f"if not exist Profiles2\\{MARKER} echo {MISSING['firefox']}",
        f"if not exist Profiles2\\{MARKER} pause",
        f"if exist Profiles2\\{MARKER} rd Profiles /s /q",
        f"if exist Profiles2\\{MARKER} if not exist Profiles\\ ren Profiles2 Profiles",
        f"if exist Profiles\\{MARKER} del Profiles\\{MARKER}"])


# --- a damaged backup offered to each undo tool ----------------------------------------

def _missing(p: Path):
    shutil.rmtree(p)


def _emptied(p: Path):
    for x in p.iterdir():
        shutil.rmtree(x) if x.is_dir() else x.unlink()


def _cut_short(p: Path):
    """As a copy that stopped half-way: the marker and the later half gone."""
    (p / MARKER).unlink()
    entries = sorted(x for x in p.rglob("*") if x.is_file())
    for x in entries[len(entries) // 2:]:
        x.unlink()


@pytest.mark.parametrize("damage", [_missing, _emptied, _cut_short], ids=["missing", "emptied", "cut-short"])
@pytest.mark.parametrize("browser", ["chrome", "firefox"])
def test_undo_tool_refuses_a_damaged_backup(reset, browser, damage):
    m, user = reset.machine, "root"
    data = m.path(DATA[browser](user))
    shutil.rmtree(data)
    shutil.copytree(reset.saved / browser, data, symlinks=True)
    damage(data / BACKUP[browser])
    before = watched(m, user)
    said = undo(m, browser)
    assert MISSING[browser] in said
    assert watched(m, user) == before


# --- where the data cannot be reset: nothing changes ------------------------------------

def _earlier_backups(m, user):
    """Backups of an earlier run, complete and marked, each with a file held open."""
    for b, files in (("chrome", ("Preferences", "History")), ("firefox", ("a\\prefs.js", "a\\places.sqlite"))):
        for f in files:
            m.put(f"{DATA[b](user)}\\{BACKUP[b]}\\{f}", f"earlier {f}")
        m.put(f"{DATA[b](user)}\\{BACKUP[b]}\\{MARKER}", "earlier run")
    hold_files(m, f"{chrome_data(user)}\\Default_Infected\\History",
               f"{firefox_data(user)}\\Profiles2\\a\\places.sqlite")


def _no_default(m, user):
    shutil.rmtree(m.path(f"{chrome_data(user)}\\Default"))


def _only_earlier_backups(m, user):
    """Neither Default nor Profiles, but marked backups of an earlier run: all
    that is left of the profiles, they stay (their undo tools may restore them)."""
    for b in DATA:
        base = m.path(DATA[b](user))
        (base / TARGET[b]).rename(base / BACKUP[b])
        (base / BACKUP[b] / MARKER).write_text("earlier run")


def _no_profiles(m, user):
    shutil.rmtree(m.path(f"{firefox_data(user)}\\Profiles"))
    m.put(f"{firefox_data(user)}\\prefs.js", CANARY)


def _stale_extensions_infected(m, user):
    m.put(f"{chrome_data(user)}\\Default\\Extensions_Infected\\old\\manifest.json", CANARY)


def _firefox_in_use(m, user):
    hold_files(m, f"{firefox_data(user)}\\Profiles\\{FIREFOX_PROFILES[1]}\\places.sqlite")


def _chrome_in_use(m, user):
    hold_files(m, f"{chrome_data(user)}\\Default\\History")


WINE_RENAMES_IN_USE = pytest.mark.xfail(
    strict=True, reason="Wine renames a folder while a file in it is held open; Windows refuses, "
                        "and the section then leaves the profile as it is")

# (setup, browsers seeded, earlier backups that may change; None: nothing may
# change and the undo tools have a backup to act on)
FAULTS = [
    pytest.param(_no_default, ("chrome",), (), id="no-chrome-default"),
    pytest.param(_no_profiles, ("firefox",), (), id="no-firefox-profiles"),
    # The earlier backup goes into the quarantine by a rename of the whole
    # folder: Windows refuses it while a file in it is held, and the tool moves
    # the rest (the marker among it) piece by piece; Wine moves it whole, and
    # the reset then goes on.
    pytest.param(_earlier_backups, ("chrome", "firefox"), ("chrome", "firefox"), id="earlier-backups-held",
                 marks=WINE_RENAMES_IN_USE),
    pytest.param(_only_earlier_backups, ("chrome", "firefox"), None, id="only-earlier-backups"),
    pytest.param(_stale_extensions_infected, ("chrome",), (), id="default-has-extensions-infected"),
    pytest.param(_firefox_in_use, ("firefox",), (), id="firefox-profile-in-use"),
    pytest.param(_chrome_in_use, ("chrome",), (), id="chrome-profile-in-use", marks=WINE_RENAMES_IN_USE),
]


@pytest.mark.parametrize("setup, browsers, earlier", FAULTS)
def test_data_that_cannot_be_reset_safely_stays_as_it_is(setup, browsers, earlier):
    user = "root"
    m = new_machine("browsers-fault", Kind())
    seed(m, user, browsers)
    setup(m, user)
    before = watched(m, user)
    r = run(m, sections=SECTIONS)
    after = watched(m, user)
    spared = [f"{rel(b, user)}\\{BACKUP[b]}" for b in earlier or ()]
    assert outside(after, *spared) == outside(before, *spared)
    for s in spared:          # an earlier backup loses its marker before it is (partly) removed
        assert MARKER not in part(after, s)
    assert not m.exists(f"C:\\users\\{user}\\AppData\\Local\\Google\\Chrome\\Default")
    log = r.log()
    for b, heading in (("chrome", "Cleaning Google Chrome..."), ("firefox", "Cleaning Firefox...")):
        assert (heading in log) == (b in browsers)
        if b in browsers and earlier is not None:
            said = undo(m, b)
            assert MISSING[b] in said
            assert watched(m, user) == after


# --- user names -------------------------------------------------------------------------

USERS = [
    pytest.param("Jo Ann", id="blank"),
    pytest.param("A&B (x)", id="ampersand-brackets"),
    pytest.param("Hey! (1) & Co", id="bang"),
    pytest.param("50%off", id="percent"),
]


@pytest.mark.parametrize("user", USERS)
def test_profiles_of_users_with_awkward_names(user):
    m = new_machine("browsers-user", Kind(user=user))
    seed(m, user)
    before = watched(m, user)
    run(m, sections=SECTIONS)
    after = watched(m, user)
    assert set(part(after, f"{rel('chrome', user)}\\Default")) == set(CHROME_KEPT)
    assert MARKER in part(after, f"{rel('firefox', user)}\\Profiles2")
    tool = m.read("C:\\DUV\\RevertFirefox.bat", "cp1252")
    assert f'cd /d "C:\\users\\{user.replace("%", "%%")}\\AppData\\Roaming\\Mozilla\\Firefox" ' in tool
    for b in TOOLS:
        assert MISSING[b] not in undo(m, b)
    assert watched(m, user) == before


# --- a second run -----------------------------------------------------------------------

def test_second_run_backs_up_what_the_first_left_and_undoes_to_it():
    """The machine holds the first run's backups when the second starts."""
    user = "root"
    m = new_machine("browsers-again", Kind())
    seed(m, user)
    run(m, sections=SECTIONS)
    first = watched(m, user)
    run(m, sections=SECTIONS)
    second = watched(m, user)
    ud, ff = rel("chrome", user), rel("firefox", user)
    assert {k: v for k, v in part(second, f"{ud}\\Default_Infected").items() if k != MARKER} == \
        part(first, f"{ud}\\Default")
    assert {k: v for k, v in part(second, f"{ff}\\Profiles2").items() if k != MARKER} == \
        part(first, f"{ff}\\Profiles")
    for b in TOOLS:
        assert MISSING[b] not in undo(m, b)
    # the first run's backups went with the second run; all else is as the first left it
    backups = (f"{ud}\\Default_Infected", f"{ff}\\Profiles2")
    assert outside(watched(m, user), *backups) == outside(first, *backups)
    assert not any(part(watched(m, user), b) for b in backups)
    # ... into its quarantine, whole (their markers with them), each recorded once
    kept = [l.split("\t") for l in m.read("C:\\DUV\\Removed.txt").splitlines() if l.startswith("backup\t")]
    assert sorted(l[1].lower() for l in kept) == sorted(
        f"c:\\users\\{user}\\appdata\\{b}".lower() for b in backups)
    for l in kept:
        assert l[2] == "quarantined" and m.path(l[3] + "\\" + MARKER).is_file()


@pytest.mark.parametrize("where", ["before-the-copy", "after-the-copy"])
def test_a_run_that_ends_during_the_firefox_copy_can_be_undone(where):
    """The backup is the original under its new name, marked as soon as it has
    it: a run that ends before or right after the copy leaves the undo tool a
    backup it accepts, and the undo gives back exactly what was there."""
    user = "root"
    m = new_machine("browsers-cut", Kind())
    seed(m, user, ("firefox",))
    before = watched(m, user)
    copy = b'if "%_Step%"=="copy" "%_DuvTool%" copy'

    def cut(data: bytes) -> bytes:
        assert data.count(copy) == 1
        head, tail = data.split(copy)
        if where == "before-the-copy":
            return head + b"exit\r\n" + copy + tail
        line_end = tail.index(b"\r\n") + 2
        return head + copy + tail[:line_end] + b"exit\r\n" + tail[line_end:]

    run(m, sections=SECTIONS, edit=cut)
    assert MARKER in part(watched(m, user), f"{rel('firefox', user)}\\Profiles2")
    said = undo(m, "firefox")
    assert MISSING["firefox"] not in said
    assert watched(m, user) == before


# --- the Firefox copy, through the carried tool ------------------------------------------

COPY_LINE = b'if "%_Step%"=="copy" "%_DuvTool%" copy'


def _stop_after_the_copy(data: bytes) -> bytes:
    """The script ends right after the copy: the working copy as it was made,
    before the reset takes anything out of it."""
    assert data.count(COPY_LINE) == 1
    head, tail = data.split(COPY_LINE)
    line_end = tail.index(b"\r\n") + 2
    return head + COPY_LINE + tail[:line_end] + b"exit\r\n" + tail[line_end:]


def times(m: Machine, win: str) -> dict:
    """{relative path: (last access, last write)} below a folder, the folder
    itself as "", in the 100 ns steps Windows keeps."""
    root = m.path(win)
    out = {"": root}
    for here, dirs, files in os.walk(root):
        for n in dirs + files:
            out[str((Path(here) / n).relative_to(root)).replace("/", "\\")] = Path(here) / n
    return {k: (p.lstat().st_atime_ns // 100, p.lstat().st_mtime_ns // 100) for k, p in out.items()}


def test_the_working_copy_is_the_backup_exactly():
    """Every file with its bytes, hidden, system and read-only attributes,
    every folder (the empty ones too) with its attributes, and the times of
    both: as the backup has them before the reset takes anything out."""
    user = "root"
    m = new_machine("browsers-copy", Kind())
    seed(m, user, ("firefox",))
    profiles = f"{firefox_data(user)}\\Profiles"
    # Times of their own, each apart from the next, folders last (so that
    # nothing made below a folder moves its time afterwards); access times
    # in the coming hour, which the host's relatime does not move when the
    # run lists or reads them.
    paths = sorted(times(m, profiles), key=lambda k: (m.path(f"{profiles}\\{k}").is_dir(), -k.count("\\")))
    soon = time.time_ns() + 3_600_000_000_000
    for i, k in enumerate(paths):
        t = 1_300_000_000_000_000_000 + i * 7_000_000_123_400
        os.utime(m.path(f"{profiles}\\{k}" if k else profiles), ns=(soon + i * 1_000_000_000, t),
                 follow_symlinks=False)
    seeded = times(m, profiles)
    run(m, sections=SECTIONS, edit=_stop_after_the_copy)
    ff = rel("firefox", user)
    after = watched(m, user)
    copy, backup = part(after, f"{ff}\\Profiles"), part(after, f"{ff}\\Profiles2")
    assert copy == backup and MARKER in copy
    assert any(v[0] == "dir" and v[1] for v in copy.values())       # a folder with attributes
    copied, kept = times(m, profiles), times(m, f"{profiles}2")
    assert {k: v[1] for k, v in copied.items()} == {k: v[1] for k, v in kept.items()}
    # the access times the backup had when the copy read it: the seeded ones
    assert {k: v[0] for k, v in copied.items() if k and k != MARKER} == \
        {k: v[0] for k, v in seeded.items() if k}


# Folders of the backup a user swaps for a link during the copy, from Profiles2.
SWAPS = [pytest.param(FIREFOX_PROFILES[0], id="a-profile"),
         pytest.param(f"{FIREFOX_PROFILES[0]}\\storage\\default", id="a-folder-below")]


@pytest.mark.parametrize("swap_at", SWAPS)
def test_a_link_swapped_in_during_the_firefox_copy_stops_it(swap_at):
    """A folder of the backup is swapped for a link to a folder only
    administrators read once the copy holds Profiles2 (as a user's program
    would, timed by an opportunistic lock): the copy fails, the backup gets
    its name back, and nothing of the link's target is copied anywhere."""
    user = "root"
    m = new_machine("browsers-swap", Kind())
    seed(m, user, ("firefox",))
    secret = b"only administrators read this " + os.urandom(8).hex().encode()
    m.put("C:\\ProgramData\\Vault\\logins.json", secret)
    m.put("C:\\ProgramData\\Vault\\deeper\\key4.db", secret)
    data = firefox_data(user)
    swapped = f"{data}\\Profiles2\\{swap_at}"
    before = watched(m, user)

    def swap(m: Machine, observed: dict) -> None:
        m.wait_for(lambda: m.exists("C:\\SimBench\\swap-now.txt"), 600, "the copy to reach the swap")
        make_link(m, swapped, "C:\\ProgramData\\Vault")
        m.put("C:\\SimBench\\swap-done.txt", b"")
    r = run(m, sections=SECTIONS, during=swap, env={"_DuvBenchSwap": swapped})
    assert f'The Firefox profiles "{data}\\Profiles" were left alone: "{swapped}" is a link.' in r.log()
    assert "\t".join(["browser profile", f"{data}\\Profiles", "could not be reset"]) in \
        m.read("C:\\DUV\\Removed.txt")
    # the backup is Profiles again, unmarked; only the swap itself differs
    assert not m.exists(f"{data}\\Profiles2")
    after = part(watched(m, user), rel("firefox", user))
    old = part(before, rel("firefox", user))
    profile = f"Profiles\\{swap_at}"
    moved = {(profile + ".away" + k[len(profile):] if k == profile or k.startswith(profile + "\\") else k): v
             for k, v in old.items()}
    assert {k: v for k, v in after.items() if k != profile} == moved
    assert m.path(f"{data}\\{profile}").is_symlink()
    # nothing of the target anywhere a copy could have put it
    digest = hashlib.sha256(secret).hexdigest()
    for top in ("C:\\users", "C:\\DUV"):
        for here, _, files in os.walk(m.path(top)):
            for f in files:
                p = Path(here) / f
                assert p.is_symlink() or hashlib.sha256(p.read_bytes()).hexdigest() != digest, p


def test_a_link_swapped_for_the_chrome_backup_takes_nothing_in_or_out():
    """Once Default is renamed, the user swaps Default_Infected for a link to a
    folder only administrators read, holding files named like the three the
    new Default gets (as a program timed by an opportunistic lock would): the
    marker is not written there, and nothing of the target is copied into
    the profile."""
    user = "root"
    m = new_machine("browsers-chrome-swap", Kind())
    seed(m, user, ("chrome",))
    secret = b"only administrators read this " + os.urandom(8).hex().encode()
    for name in CHROME_KEPT:
        m.put(f"C:\\ProgramData\\Vault\\{name}", secret)
    swapped = f"{chrome_data(user)}\\Default_Infected"

    def swap(m: Machine, observed: dict) -> None:
        m.wait_for(lambda: m.exists("C:\\SimBench\\swap-now.txt"), 600, "the tool to reach the backup")
        make_link(m, swapped, "C:\\ProgramData\\Vault")
        m.put("C:\\SimBench\\swap-done.txt", b"")
    run(m, sections=SECTIONS, during=swap, env={"_DuvBenchSwap": swapped})
    assert sorted(os.listdir(m.path("C:\\ProgramData\\Vault"))) == sorted(CHROME_KEPT)
    assert m.exists(swapped + ".away\\Bookmarks"), "the backup, moved aside by the swap, is whole"
    digest = hashlib.sha256(secret).hexdigest()
    for here, _, files in os.walk(m.path("C:\\users")):
        for f in files:
            p = Path(here) / f
            assert p.is_symlink() or hashlib.sha256(p.read_bytes()).hexdigest() != digest, p


def test_firefox_items_are_found_by_handle_not_by_a_listing_read_back():
    """A folder in a profile named with fullwidth solidus and full stops
    (which code page 1252 writes as \\ and .) and holding a prefs.js of its
    own: only what lies in the profiles goes; the folder the name would point
    at, read back as a path, keeps its extensions and prefs.js."""
    user = "root"
    m = new_machine("browsers-fullwidth", Kind())
    seed(m, user, ("firefox",))
    data = firefox_data(user)
    odd = "a\uff3c\uff0e\uff0e\uff3c\uff0e\uff0e\uff3c\uff0e\uff0e\uff3cOther"
    inside = f"{data}\\Profiles\\{FIREFOX_PROFILES[0]}\\{odd}"
    m.put(inside + "\\prefs.js", b"in the profile")
    m.put(inside + "\\extensions\\x.xpi", b"in the profile")
    elsewhere = f"{data}\\Other"      # what the name reads as, from the profile down
    m.put(elsewhere + "\\prefs.js", CANARY)
    m.put(elsewhere + "\\extensions\\keep.xpi", CANARY)
    run(m, sections=SECTIONS)
    assert m.read(elsewhere + "\\prefs.js") == CANARY.decode() and m.exists(elsewhere + "\\extensions\\keep.xpi")
    assert not m.exists(f"{data}\\Profiles\\{FIREFOX_PROFILES[0]}\\{odd}\\prefs.js")
    assert not m.exists(f"{data}\\Profiles\\{FIREFOX_PROFILES[0]}\\{odd}\\extensions")
    assert m.exists(f"{data}\\Profiles2\\{FIREFOX_PROFILES[0]}\\{odd}\\prefs.js")

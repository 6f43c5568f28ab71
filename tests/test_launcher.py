"""The launcher under Wine, observed with a probe script in place of the real one."""
import contextlib
import shutil
import subprocess
import time

import pytest

from conftest import built
from machines import bench, new_machine
from simbench.machine import Diff, Kind
from simbench.seeding import hold_files

try:
    from simbench.seeding import make_link
except ImportError:             # a bench that holds no links inside drive C:
    make_link = None
needs_links = pytest.mark.skipif(make_link is None, reason="the bench holds no links inside drive C:")

PROBE_RUN = "C:\\probe\\runs.txt"
CLOSE_NOTEPAD = "C:\\SimBench\\close-notepad"
ERROR = ("Error: The Virelane Removal Tool doesn't work correctly if it is renamed. "
         "Please rename the program to 'DUV.exe'")
HELP = ["The Virelane Removal Tool | https://virelane.example", "",
        "Usage: DUV.exe [/s] [/?] [/help]",
        "Caution! DUV is powerful and should be used with care!"]


@pytest.fixture(scope="module")
def machine():
    m = new_machine("launcher")
    m.mkdir("C:\\probe")
    m.mkdir("C:\\Tools")
    yield m
    m.stop()


def lines(text):
    return [l.rstrip("\r") for l in text.split("\n")][:-1] if text else []


def launch(m, file_name, typed, *args, input=None, folder="C:\\Tools", whole=False):
    """Start the probe launcher stored as FILE_NAME by typing TYPED at a prompt in FOLDER.
    The result's returncode is the host's view of the exit code (modulo 256);
    with WHOLE, the prompt is a batch file that records the code Windows gave,
    which whole_exit_code(m) reads."""
    m.path(PROBE_RUN).unlink(missing_ok=True)
    # an interactive run's logs open in Notepad when it ends: closed at once here
    m.put(CLOSE_NOTEPAD)
    for old in m.mkdir(folder).iterdir():
        old.unlink() if old.is_file() else None
    exe = built(bench().launcher(probe=True))
    m.install_launcher(exe, f"{folder}\\{file_name}")
    line = " ".join([typed, *args])
    if not whole:
        return m.run("C:\\windows\\system32\\cmd.exe", "/c", line, cwd=folder, input=input, timeout=60)
    m.put("C:\\probe\\launch.bat", f"@{line}\r\n@>C:\\probe\\exit-code.txt echo %errorlevel%\r\n".encode())
    m.path("C:\\probe\\exit-code.txt").unlink(missing_ok=True)
    return m.run("C:\\windows\\system32\\cmd.exe", "/c", "C:\\probe\\launch.bat", cwd=folder, input=input,
                 timeout=60)


def whole_exit_code(m):
    return int(m.read("C:\\probe\\exit-code.txt").strip())


def runs(m):
    return lines(m.read(PROBE_RUN)) if m.exists(PROBE_RUN) else []


@pytest.mark.parametrize("file_name, typed", [
    ("DUV.exe", "C:\\Tools\\DUV.exe"),
    ("duv.exe", "duv.exe"),
    ("MyDUV.exe", "MyDUV.exe"),
])
def test_name_check_passes(machine, file_name, typed):
    r = launch(machine, file_name, typed, "/s")
    assert r.returncode == 0
    assert runs(machine) == ["ran with [/s] []"]


@pytest.mark.parametrize("file_name, typed", [
    ("Duv.exe", "Duv.exe"),
    ("DUV.EXE", "DUV.EXE"),
    ("DUV.exe", "DUV"),            # typed without its extension
])
def test_name_check_fails(machine, file_name, typed):
    r = launch(machine, file_name, typed, "/s", input="\n\nanything\n")
    assert r.returncode == 1
    out = lines(r.stdout)
    assert out[1:] == [ERROR, "Press CTRL+C to exit"]
    assert typed in out[0] and "DUV.exe" not in out[0] and "duv.exe" not in out[0]
    assert runs(machine) == []
    assert not machine.exists("C:\\DUV.dat") and not machine.exists("C:\\DUV.bat")


def test_failed_name_check_waits_for_a_word(machine):
    """Empty lines do not end the wait; a word does (end of input does too, above)."""
    exe = built(bench().launcher(probe=True))
    machine.install_launcher(exe, "C:\\Tools\\Duv.exe")
    p = machine.start("C:\\windows\\system32\\cmd.exe", "/c", "Duv.exe", cwd="C:\\Tools",
                      stdin=subprocess.PIPE)
    try:
        p.stdin.write(b"\r\n\r\n")
        p.stdin.flush()
        time.sleep(2)
        assert p.poll() is None
        p.stdin.write(b"word\r\n")
        p.stdin.flush()
        assert p.wait(timeout=30) == 1
    finally:
        p.kill()


@pytest.mark.parametrize("args, script_arg", [
    (["/s"], "/s"),
    (["/S"], "/s"),
    (["x", "/S", "y"], "/s"),
    (["/s", "/s"], "/s"),
    ([], "/5"),
    (["-s"], "/5"),
    (["/silent"], "/5"),
    (["s"], "/5"),
    (["/HELP"], "/5"),
    (["/Help"], "/5"),
    (["/h"], "/5"),
])
def test_options_select_the_scripts_one_argument(machine, args, script_arg):
    r = launch(machine, "DUV.exe", "DUV.exe", *args)
    assert r.returncode == 0
    assert runs(machine) == [f"ran with [{script_arg}] []"]
    assert not machine.exists("C:\\DUV.dat") and not machine.exists("C:\\DUV.bat")


@pytest.mark.parametrize("args", [["/?"], ["/help"], ["/s", "/?"], ["/?", "/s"], ["/help", "/?"]])
def test_help_runs_nothing(machine, args):
    machine.put("C:\\x", b"a one-letter name in the root: no wildcard expansion of /?")
    try:
        r = launch(machine, "DUV.exe", "DUV.exe", *args, folder="C:\\Tools")
    finally:
        machine.path("C:\\x").unlink()
    assert r.returncode == 0
    assert lines(r.stdout) == HELP
    assert runs(machine) == []
    assert not machine.exists("C:\\DUV.dat") and not machine.exists("C:\\DUV.bat")


def test_script_file_is_the_text_with_line_end_expansion(machine, build):
    launch(machine, "DUV.exe", "DUV.exe", "/s")
    text = built(build / "bench" / "probe" / "DUV.txt").read_bytes()
    written = machine.path("C:\\probe\\script-as-run.bin").read_bytes()
    assert written == text.replace(b"\r\n", b"\r\r\n")
    assert written.endswith(b"\nexit")


@contextlib.contextmanager
def script_stops_early(m):
    """The probe ends without deleting its own file while this is in force."""
    m.put("C:\\probe\\keep")
    try:
        yield
    finally:
        m.path("C:\\probe\\keep").unlink()


def test_no_script_file_left_when_the_script_stops_early(machine):
    with script_stops_early(machine):
        launch(machine, "DUV.exe", "DUV.exe", "/s")
    assert runs(machine) == ["ran with [/s] []"]
    assert not machine.exists("C:\\DUV.dat") and not machine.exists("C:\\DUV.bat")


def test_stale_batch_file_is_not_run(machine):
    machine.put("C:\\DUV.bat", b"@echo off\r\necho STALE>>C:\\probe\\runs.txt\r\nexit\r\n")
    with script_stops_early(machine):
        launch(machine, "DUV.exe", "DUV.exe", "/s")
    assert runs(machine) == ["ran with [/s] []"]
    assert not machine.exists("C:\\DUV.dat") and not machine.exists("C:\\DUV.bat")


# --- what is in the way of the launcher's files ------------------------------------------

STOPPED = "DUV has stopped before changing anything."
CANARY = b"must survive unchanged"


def prepare_folder(m, win):
    m.put(f"{win}\\letter.txt", CANARY)


def prepare_file(m, win):
    m.put(win, CANARY)


# (what is prepared, where, the lines that must follow the stop line)
@pytest.mark.parametrize("prepare, where, said", [
    (prepare_file, "C:\\DUV", ["A file named C:\\DUV is in the way of DUV's working folder (DUV keeps its logs there).",
                               "Move or rename that file, then run DUV again."]),
])
def test_something_in_the_way_stops_the_run_before_any_change(prepare, where, said):
    m = new_machine("in-the-way")
    m.mkdir("C:\\probe")
    prepare(m, where)
    before = m.snapshot()
    r = launch(m, "DUV.exe", "DUV.exe", "/5")
    assert r.returncode == 2
    out = lines(r.stdout)
    assert out[out.index(STOPPED) + 1:] == said
    assert runs(m) == []
    changed = Diff.of(before, m.snapshot())
    assert [x for x in changed.added + changed.removed + changed.changed if x.lower().startswith("c:\\duv")] == []


# Expected divergence: Wine renames what a link to a folder names, not the
# link, even through a handle opened on the link itself (measured: C:\Target
# became C:\DUV.bat.1, the link stayed or went with it); Windows renames the
# link. The launcher renames through such a handle.
WINE_RENAMES_THROUGH_LINKS = pytest.mark.xfail(
    strict=True, reason="Wine renames the target of a link to a folder, not the link (Windows renames the link)")


def link_in_the_way(m, win):
    m.put("C:\\Target\\letter.txt", CANARY)
    make_link(m, win, "C:\\Target")


# A C:\DUV.bat or C:\DUV.dat someone else made (a folder, a user's file, a
# link) vetoes no run: it is moved whole to the first free name .1, .2, ...
# (never emptied, never followed), said on the console and told to the
# script, whose main log says it too. (On the bench every file reads as a
# user's, as an earlier run's would not on Windows.)
@pytest.mark.parametrize("prepare, where, taken", [
    (prepare_folder, "C:\\DUV.bat", False),
    (prepare_folder, "C:\\DUV.dat", False),
    (prepare_file, "C:\\DUV.bat", False),
    (prepare_file, "C:\\DUV.dat", True),                # C:\DUV.dat.1 taken already: .2
    pytest.param(link_in_the_way, "C:\\DUV.bat", False, marks=[needs_links, WINE_RENAMES_THROUGH_LINKS]),
    pytest.param(link_in_the_way, "C:\\DUV.dat", False, marks=[needs_links, WINE_RENAMES_THROUGH_LINKS]),
])
def test_a_script_file_name_taken_by_someone_else_is_moved_aside(prepare, where, taken):
    m = new_machine("script-name-taken")
    m.mkdir("C:\\probe")
    prepare(m, where)
    if taken:
        m.put(where + ".1", b"taken")
    aside = where + (".2" if taken else ".1")
    r = launch(m, "DUV.exe", "DUV.exe", "/s")
    assert r.returncode == 0 and runs(m) == ["ran with [/s] []"], r.stdout
    assert f"{where} was not made by DUV; it was moved to {aside}." in lines(r.stdout)
    env = environment(m)
    assert env.get("_DUVASIDEBAT" if where.endswith("bat") else "_DUVASIDEDAT") == aside
    if prepare is prepare_folder:
        assert m.path(aside + "\\letter.txt").read_bytes() == CANARY
    elif prepare is prepare_file:
        assert m.path(aside).read_bytes() == CANARY
    else:
        assert m.path(aside).is_symlink()
        assert [p.name for p in m.path("C:\\Target").iterdir()] == ["letter.txt"]
        assert m.path("C:\\Target\\letter.txt").read_bytes() == CANARY
    if taken:
        assert m.path(where + ".1").read_bytes() == b"taken"
    assert not m.exists("C:\\DUV.dat") and not m.exists("C:\\DUV.bat")


def test_the_run_makes_its_private_folder():
    """C:\\DUV\\Private, made anew by the launcher before the script runs (its
    descriptor: test_one_run); an earlier run's is replaced, never followed."""
    m = new_machine("private")
    m.mkdir("C:\\probe")
    launch(m, "DUV.exe", "DUV.exe", "/s")
    assert m.path("C:\\DUV\\Private").is_dir()
    assert sorted(p.name for p in m.path("C:\\DUV\\Private").iterdir()) == ["DUVTool.exe", "Desktop.txt"]


MOVED = "The folder C:\\DUV was not made by DUV; it was moved to {} with everything in it."


def taken_by_a_folder(m, win):
    m.put(f"{win}\\letter.txt", CANARY)


def taken_by_a_link(m, win):
    m.put("C:\\Target\\letter.txt", CANARY)
    make_link(m, win, "C:\\Target")


# A C:\DUV the launcher did not make (on the bench every folder reads as the
# user's: see the companion tool's verdict below) may hold the user's files:
# it is moved whole to the first free C:\DUV.<n>, never emptied; a taken name
# (a folder, a link) is passed over and left as it was.
@pytest.mark.parametrize("taken, aside", [
    ({}, "C:\\DUV.1"),
    ({"C:\\DUV.1": taken_by_a_folder}, "C:\\DUV.2"),
    pytest.param({"C:\\DUV.1": taken_by_a_folder, "C:\\DUV.2": taken_by_a_link}, "C:\\DUV.3",
                 marks=needs_links),
])
def test_a_working_folder_the_launcher_did_not_make_is_moved_aside_whole(taken, aside):
    m = new_machine("earlier-folder")
    m.mkdir("C:\\probe")
    before = {"C:\\DUV\\RevertChrome.bat": b"written by anyone", "C:\\DUV\\deep\\er\\file.txt": CANARY,
              "C:\\DUV\\old.txt": CANARY}
    for win, data in before.items():
        m.put(win, data)
    m.path("C:\\DUV\\old.txt").chmod(0o444)          # read-only for Windows
    for win, prepare in taken.items():
        prepare(m, win)
    m.put("C:\\DUV.dat", b"an earlier run's")
    r = launch(m, "DUV.exe", "DUV.exe", "/s")
    assert r.returncode == 0 and runs(m) == ["ran with [/s] []"]
    assert MOVED.format(aside) in lines(r.stdout) and environment(m).get("_DUVASIDE") == aside
    assert {win: m.path(win.replace("C:\\DUV\\", aside + "\\")).read_bytes() for win in before} == before
    # the new C:\DUV holds only the launcher's folders: the private one (the tool, its hand-over) and the quarantine
    assert sorted(p.name for p in m.path("C:\\DUV").iterdir()) == ["Private", "Quarantine"]
    assert sorted(p.name for p in m.path("C:\\DUV\\Private").iterdir()) == ["DUVTool.exe", "Desktop.txt"]
    for win in taken:                                        # passed over, unchanged
        assert [p.name for p in m.path(win).iterdir()] == ["letter.txt"]
        assert m.path(win + "\\letter.txt").read_bytes() == CANARY
    assert not m.exists(f"C:\\DUV.{int(aside[7:]) + 1}")
    assert not m.exists("C:\\DUV.dat") and not m.exists("C:\\DUV.bat")


@pytest.mark.xfail(strict=True, reason="Wine keeps no security descriptor: the C:\\DUV the launcher made "
                   "reads back as the user's, so the next run moves it aside too")
def test_the_working_folder_an_earlier_run_made_is_kept_for_the_script():
    """Its logs and undo tools stay until the script empties it after the
    countdown (a run closed before then leaves them)."""
    m = new_machine("kept-folder")
    m.mkdir("C:\\probe")
    launch(m, "DUV.exe", "DUV.exe", "/s")
    m.put("C:\\DUV\\RevertChrome.bat", CANARY)          # as the earlier run's script left it
    r = launch(m, "DUV.exe", "DUV.exe", "/s")
    assert r.returncode == 0 and runs(m) == ["ran with [/s] []"]
    assert m.path("C:\\DUV\\RevertChrome.bat").read_bytes() == CANARY
    assert not m.exists("C:\\DUV.1")


@pytest.mark.xfail(strict=True, reason="Wine renames a folder while a file in it is held open; Windows refuses")
def test_a_working_folder_that_cannot_be_moved_aside_stops_the_run():
    m = new_machine("held-folder")
    m.mkdir("C:\\probe")
    held = "C:\\DUV\\held.txt"
    m.put(held, CANARY)
    hold_files(m, held)
    r = launch(m, "DUV.exe", "DUV.exe", "/s")
    m.stop()
    assert r.returncode == 2
    out = lines(r.stdout)
    # what holds it, as the Restart Manager names it
    assert out[out.index(STOPPED) + 1].startswith(
        "The folder C:\\DUV, or a file in it, is held by: simbench-holder.exe (process ")
    assert out[-1] == "Close that program, or wait until it lets go of the folder, then run DUV again."
    assert runs(m) == [] and m.path(held).read_bytes() == CANARY
    assert not m.exists("C:\\DUV.dat") and not m.exists("C:\\DUV.bat")


def test_a_profile_windows_cannot_give_stops_the_run():
    """Without the account's profile record the run stops before any change:
    the user's own profile variables are never taken in its place."""
    m = new_machine("no-profile")
    m.mkdir("C:\\probe")
    reg, key = "C:\\windows\\system32\\reg.exe", "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList"
    m.run(reg, "delete", key + "\\S-1-5-21-0-0-0-1000", "/f", timeout=60)
    m.run(reg, "delete", key, "/v", "ProfilesDirectory", "/f", timeout=60)
    r = launch(m, "DUV.exe", "DUV.exe", "/s")
    assert r.returncode == 2
    out = lines(r.stdout)
    assert out[out.index(STOPPED) + 1:] == [
        "Windows could not tell DUV the profile folder of this account.",
        "Sign out and sign in again (or restart Windows), then run DUV again."]
    assert runs(m) == [] and not m.exists("C:\\DUV")
    assert not m.exists("C:\\DUV.dat") and not m.exists("C:\\DUV.bat")


# Links a user made where the launcher writes: never written, emptied or
# removed through. (Wine shows a link to a folder as a reparse point.)
@needs_links
@pytest.mark.parametrize("where", ["C:\\DUV"])
def test_a_link_in_the_way_stops_the_run(where):
    m = new_machine("link-in-the-way")
    m.mkdir("C:\\probe")
    m.put("C:\\Target\\letter.txt", CANARY)
    make_link(m, where, "C:\\Target")
    r = launch(m, "DUV.exe", "DUV.exe", "/s")
    assert r.returncode == 2
    out = lines(r.stdout)
    role = "DUV's working folder (DUV keeps its logs there)" if where == "C:\\DUV" else "DUV's script file"
    assert out[out.index(STOPPED) + 1:] == [
        f"{where} is a link to another place, where {role} must not go.",
        f"Delete the link {where} (not what it points to), then run DUV again."]
    assert runs(m) == [] and m.path(where).is_symlink()
    assert [p.name for p in m.path("C:\\Target").iterdir()] == ["letter.txt"]
    assert m.path("C:\\Target\\letter.txt").read_bytes() == CANARY


@needs_links
def test_a_link_inside_a_working_folder_the_launcher_did_not_make_moves_with_it():
    m = new_machine("link-inside")
    m.mkdir("C:\\probe")
    m.put("C:\\Target\\letter.txt", CANARY)
    m.put("C:\\DUV\\old.txt")
    make_link(m, "C:\\DUV\\inside", "C:\\Target")
    r = launch(m, "DUV.exe", "DUV.exe", "/s")
    assert r.returncode == 0 and runs(m) == ["ran with [/s] []"]
    assert m.path("C:\\DUV.1\\inside").is_symlink()
    assert sorted(p.name for p in m.path("C:\\DUV").iterdir()) == ["Private", "Quarantine"]
    assert [p.name for p in m.path("C:\\Target").iterdir()] == ["letter.txt"]
    assert m.path("C:\\Target\\letter.txt").read_bytes() == CANARY


# --- the environment the script gets --------------------------------------------------------

STARTER = "C:\\SimBench\\starter.exe"
DECOY = "C:\\windows\\simbench-decoy.exe"
PROFILE = "C:\\users\\root"


def launch_in(m, changes, *args):
    """Start the probe launcher through the starter, with the user's environment
    changed by CHANGES (a variable the user set for their own programs). The
    working folders of earlier launches are cleared first (on the bench each
    launch moves the one before aside)."""
    for p in m.path("C:\\").iterdir():
        if p.is_dir() and not p.is_symlink() and (p.name.lower() == "duv" or p.name.lower().startswith("duv.")):
            shutil.rmtree(p)
    if not m.exists(STARTER):
        bits = 32 if m.template["wow64"] or m.template["arch"] == "win32" else 64
        m.put(STARTER, bench().standins[bits].joinpath("starter.exe").read_bytes())
    m.put(CLOSE_NOTEPAD)
    m.put("C:\\SimBench\\changes.txt", "".join(f"{k}={v}\r\n" for k, v in changes.items()).encode())
    m.path(PROBE_RUN).unlink(missing_ok=True)
    m.install_launcher(built(bench().launcher(probe=True, machine=m)), "C:\\Tools\\DUV.exe")
    return m.run(STARTER, "C:\\SimBench\\changes.txt", "C:\\Tools\\DUV.exe", *args, cwd="C:\\Tools", timeout=60)


def environment(m):
    """The script's environment: upper-case name -> value."""
    env = {}
    for line in lines(m.read("C:\\probe\\env.txt")):
        name, _, value = line.partition("=")
        env[name.upper()] = value
    return env


PLANTED = f"1&{DECOY}&rem"
ROAMING, LOCAL, TEMP = (PROFILE + "\\AppData\\Roaming", PROFILE + "\\AppData\\Local",
                        PROFILE + "\\AppData\\Local\\Temp")


# (what the user set, what the script must see: None = not set at all)
@pytest.mark.parametrize("changes, seen", [
    # names the interpreter gives values of its own
    ({"DATE": PLANTED, "TIME": PLANTED, "ERRORLEVEL": "0", "CD": "C:\\Users", "RANDOM": "4",
      "CMDCMDLINE": PLANTED, "CMDEXTVERSION": "1", "HIGHESTNUMANODENUMBER": "0"},
     {n: None for n in ("DATE", "TIME", "ERRORLEVEL", "CD", "RANDOM", "CMDCMDLINE", "CMDEXTVERSION",
                        "HIGHESTNUMANODENUMBER")}),
    # the script's own state, and what only the launcher tells it
    ({"silent": "1", "pid": "4", "x": PLANTED, "_Step": PLANTED, "_DuvSafeMode": "1", "_DuvHob": "trusted",
      "_DuvShell": "script", "_DuvAside": PLANTED},
     {"SILENT": None, "PID": None, "X": None, "_STEP": None, "_DUVSAFEMODE": None, "_DUVHOB": None,
      "_DUVSHELL": "launcher", "_DUVASIDE": None}),
    # text that once made the run believe it was in Safe Mode: not Safe Mode
    ({"SAFEBOOT_OPTION": "Minimal", "MINE": "safeboot"},
     {"_DUVSAFEMODE": None, "SAFEBOOT_OPTION": None, "MINE": None}),
    # nothing the user adds reaches it: a profiler the .NET runtime would load
    # into PowerShell, a module path that would shadow its commands, the
    # user's own names and the values of the user's session
    ({"COR_ENABLE_PROFILING": "1", "COR_PROFILER": "{0A0B0C0D-0000-0000-0000-000000000001}",
      "COR_PROFILER_PATH": PROFILE + "\\p.dll", "PSModulePath": PROFILE + "\\Modules", "MINE": "x",
      "LOGONSERVER": "\\\\EVIL", "HOMEDRIVE": "C:", "HOMEPATH": "\\users\\root\\x"},
     {"COR_ENABLE_PROFILING": None, "COR_PROFILER": None, "COR_PROFILER_PATH": None, "PSMODULEPATH": None,
      "MINE": None, "LOGONSERVER": None, "HOMEDRIVE": None, "HOMEPATH": None}),
    # the system's values are expanded against the system's drive, not the
    # user's; the user's PATH is not appended
    ({"SystemDrive": PROFILE + "\\x", "PATH": PROFILE + "\\Downloads;" + PROFILE},
     {"SYSTEMDRIVE": "C:", "PROGRAMDATA": "C:\\ProgramData", "PUBLIC": "C:\\users\\Public",
      "COMSPEC": "C:\\windows\\system32\\cmd.exe"}),
    # the system's variables come from Windows, its folders first in PATH
    ({"SystemRoot": "C:\\ProgramData\\Fake", "windir": "C:\\ProgramData\\Fake", "ComSpec": f"{DECOY}",
      "PATHEXT": ".BAT", "ProgramData": "C:\\users\\root", "ALLUSERSPROFILE": "C:\\users\\root"},
     {"SYSTEMROOT": "C:\\windows", "WINDIR": "C:\\windows", "COMSPEC": "C:\\windows\\system32\\cmd.exe",
      "PATHEXT": ".com;.exe;.bat;.cmd;.vbs;.vbe;.js;.jse;.wsf;.wsh", "PROGRAMDATA": "C:\\ProgramData",
      "ALLUSERSPROFILE": "C:\\ProgramData"}),
    # the profile from the account's record; its folders only inside it, unquoted
    ({"USERPROFILE": f'C:\\x" & {DECOY} & rem "', "APPDATA": f'{ROAMING}" & {DECOY} & rem "'},
     {"USERPROFILE": PROFILE, "APPDATA": ROAMING}),
    ({"USERPROFILE": "C:\\users\\Public", "APPDATA": "C:\\users\\Public\\AppData\\Roaming",
      "LOCALAPPDATA": "C:\\users\\Public\\AppData\\Local", "TEMP": PROFILE + "\\..\\Public\\Temp",
      "TMP": "C:\\"},
     {"USERPROFILE": PROFILE, "APPDATA": ROAMING, "LOCALAPPDATA": LOCAL, "TEMP": TEMP, "TMP": TEMP}),
    # inside the profile but not where Windows keeps them: the standard ones
    # (a session's numbered folder in Temp is the user's own: the folder tests)
    ({"TEMP": TEMP + "\\Low", "APPDATA": PROFILE + "\\Roaming", "LOCALAPPDATA": PROFILE + "\\Documents"},
     {"TEMP": TEMP, "APPDATA": ROAMING, "LOCALAPPDATA": LOCAL}),
])
def test_the_script_gets_an_environment_the_user_cannot_steer(machine, changes, seen):
    r = launch_in(machine, changes, "/s")
    assert r.returncode == 0 and runs(machine) == ["ran with [/s] []"]
    env = environment(machine)
    assert {name: env.get(name) for name in seen} == seen
    path = env["PATH"].split(";")
    assert path[:2] == ["C:\\windows\\system32", "C:\\windows"]
    assert [p for p in path if p.lower().startswith(PROFILE.lower())] == []
    date, time_, errorlevel = machine.read("C:\\probe\\dynamic.txt").strip().split(";")
    assert errorlevel == "0" and date != "1" and "rem" not in time_
    assert [c for t, c in machine.journal() if t == "decoy"] == []


@needs_links
@pytest.mark.parametrize("name, value, seen", [
    ("APPDATA", PROFILE + "\\J\\Roaming", ROAMING),
    ("LOCALAPPDATA", PROFILE + "\\J\\Local", LOCAL),
    ("TEMP", PROFILE + "\\J\\Local\\Temp", TEMP),
])
def test_a_profile_folder_through_a_link_never_reaches_the_script(machine, name, value, seen):
    """J, in the user's own profile, leads to another user's AppData: the
    script would act on that user's data."""
    machine.put("C:\\users\\other\\AppData\\Local\\Temp\\theirs.txt", CANARY)
    machine.mkdir("C:\\users\\other\\AppData\\Roaming")
    make_link(machine, PROFILE + "\\J", "C:\\users\\other\\AppData")
    r = launch_in(machine, {name: value}, "/s")
    assert r.returncode == 0 and runs(machine) == ["ran with [/s] []"]
    assert environment(machine)[name] == seen


# The processor names a 32-bit program gets from Windows: on a 32-bit Windows
# the script compares the first, unquoted once, with x86; a value the user set
# (a command after a comparison that holds) must never reach it.
PAYLOAD = "x86 == x86 C:\\users\\root\\p.exe & IF 1"


@pytest.mark.parametrize("bits, lane, seen", [
    (32, "32", {"PROCESSOR_ARCHITECTURE": "x86", "PROCESSOR_ARCHITEW6432": None}),
    (64, "32", {"PROCESSOR_ARCHITECTURE": "x86", "PROCESSOR_ARCHITEW6432": "AMD64"}),
    # the imitated view: its interpreter is a 64-bit program, which Windows
    # (and Wine) give the machine's own name alone
    (64, "64", {"PROCESSOR_ARCHITECTURE": "AMD64", "PROCESSOR_ARCHITEW6432": None}),
    (32, "64", {"PROCESSOR_ARCHITECTURE": "x86", "PROCESSOR_ARCHITEW6432": None}),
])
def test_the_processor_names_come_from_windows(bits, lane, seen):
    m = new_machine("processor", Kind(version="10", bits=bits), lane=lane)
    m.mkdir("C:\\probe")
    r = launch_in(m, {"PROCESSOR_ARCHITECTURE": PAYLOAD, "PROCESSOR_ARCHITEW6432": PAYLOAD}, "/s")
    assert r.returncode == 0 and runs(m) == ["ran with [/s] []"]
    env = environment(m)
    assert {name: env.get(name) for name in seen} == seen


def test_the_script_is_told_the_processes_that_started_the_run(machine):
    """_DuvKeep: the launcher's id, then the one that started it, and so on up:
    the processes the script must never end. The listing is the probe's own,
    taken while all of them run."""
    machine.put("C:\\probe\\list-processes")
    try:
        r = launch_in(machine, {"_DuvKeep": "4 8"}, "/s")
    finally:
        machine.path("C:\\probe\\list-processes").unlink()
    assert r.returncode == 0 and runs(machine) == ["ran with [/s] []"]
    env = environment(machine)
    listed = {}
    for line in lines(machine.read("C:\\probe\\processes.txt")):
        cells = [c.strip('"') for c in line.split('","')]
        listed.setdefault(cells[0].lower(), []).append(int(cells[1]))
    keep = [int(k) for k in env["_DUVKEEP"].split(" ")]
    assert keep[:2] == [int(env["_DUVLAUNCHER"]), *listed["starter.exe"]] == [*listed["duv.exe"], *listed["starter.exe"]]
    # nothing else of the machine: not the script's interpreter, not the shell
    others = {p for name, ids in listed.items() if name not in ("duv.exe", "starter.exe") for p in ids}
    assert others & set(keep) == set()


# (the processes as a snapshot shows them, ID:PARENT:STARTED, for the
# launcher 100; the ids it tells the script never to end)
@pytest.mark.parametrize("table, keep", [
    (["100:50:30", "50:20:20", "20:4:10", "4:0:1"], "100 50 20 4"),
    (["100:50:30", "50:20:30"], "100 50"),                   # started in the same tick
    (["100:50:30", "50:20:40"], "100"),                      # 50 ended; its id went to a later process
    (["100:50:30", "50:20:20", "20:4:25"], "100 50"),        # the same further up
    (["100:50:30"], "100"),                                  # the parent has ended
    (["100:0:30"], "100"),
    (["100:50:30", "50:20:0"], "100"),                       # its start cannot be read: not trusted
    (["100:50:0", "50:20:20"], "100"),
    (["100:50:30", "50:100:30"], "100 50"),                  # a loop ends where it began
])
def test_which_processes_started_the_run(machine, table, keep):
    check = "C:\\SimBench\\parent_chain.exe"
    if not machine.exists(check):
        machine.put(check, built(bench().build / "bench" / "checks" / "parent_chain.exe").read_bytes())
    r = machine.run(check, "100", *table, timeout=60)
    assert (r.returncode, r.stdout.strip()) == (0, keep)


def check(machine, *args):
    """Runs the launcher's decision check shell_choices in MACHINE: its output line."""
    exe = "C:\\SimBench\\shell_choices.exe"
    if not machine.exists(exe):
        machine.put(exe, built(bench().build / "bench" / "checks" / "shell_choices.exe").read_bytes())
    r = machine.run(exe, *args, timeout=60)
    assert r.returncode == 0, r.stderr
    return r.stdout.strip()


# Which shell the run ends and which it spares, for the launcher in session
# SESSION; each running explorer.exe as ID:SESSION:IMAGE:WINDOW (IMAGE 1: the
# Windows folder's; WINDOW 1: it owns this desktop's shell window). Expected
# divergence: Wine has one session (the launcher finds itself in session 1)
# and no other account, so sessions are given here, not made.
@pytest.mark.parametrize("session, shells, chosen", [
    ("1", ["10:1:1:0"], "end=10 spare="),
    ("1", ["10:1:1:1", "11:1:1:0"], "end=10 spare="),             # the one that owns the shell window
    ("1", ["10:1:1:0", "11:1:1:0"], "end=11 spare="),             # else the last one listed
    ("1", ["10:2:1:1", "11:1:1:0", "12:3:1:0"], "end=11 spare=10 12"),   # other users' desktops
    ("2", ["10:1:1:0"], "end=0 spare=10"),                        # none in this session
    ("0", ["10:1:1:1", "11:2:1:0"], "end=0 spare=10 11"),         # deployed as SYSTEM: no desktop here
    ("0", ["10:0:1:0"], "end=0 spare=10"),                        # nothing in session 0 is a shell to end
    ("1", ["10:1:0:0", "11:2:0:0"], "end=0 spare="),              # only the name: no shell, not spared
    ("1", ["10:4294967295:1:0"], "end=0 spare=10"),               # its session unreadable: spared
    ("4294967295", ["10:4294967295:1:0"], "end=0 spare=10"),      # the run's own unreadable: none ended
])
def test_which_shell_the_run_ends_and_which_it_spares(machine, session, shells, chosen):
    assert check(machine, "shells", session, *shells) == chosen


# How the desktop comes back after the run: never with the run's own token;
# the ways in the order they are tried ("leave": nothing to start). The
# facts a simulated machine cannot have (sessions, another account's shell,
# SYSTEM, a disabled Secondary Logon service) are given here.
@pytest.mark.parametrize("facts, plan", [
    # the user's own elevation, the shell ended by the run
    ("desktop shell-token same-user linked logon-service",
     "start shell-token/logon-service linked-token/logon-service linked-token/as-user"),
    # ... with Secondary Logon disabled: the run's own linked, non-elevated token
    ("desktop shell-token same-user linked", "start linked-token/as-user"),
    # a technician elevated with an account of their own: only the shell's token is the user's
    ("desktop shell-token linked logon-service", "start shell-token/logon-service"),
    ("desktop shell-token linked", "start"),                      # ... and no Secondary Logon: it cannot
    # the shell had crashed before the run: the run's own account
    ("desktop same-user linked logon-service", "start linked-token/logon-service linked-token/as-user"),
    ("desktop linked logon-service", "start"),                    # another account's desktop, unknown token
    # SYSTEM started into the user's session: it may assign tokens and ask for the session's
    ("desktop shell-token session-token assign-primary",
     "start shell-token/as-user session-token/as-user"),
    ("desktop session-token assign-primary logon-service",
     "start session-token/as-user session-token/logon-service"),
    # UAC off: no linked token, and the run's own token is never used
    ("desktop same-user logon-service", "start"),
    ("desktop runs shell-token same-user linked logon-service", "leave"),     # it runs again
    ("shell-token same-user linked logon-service assign-primary", "leave"),   # session 0: no desktop
])
def test_how_the_desktop_comes_back(machine, facts, plan):
    assert check(machine, "start", *facts.split()) == plan


# What in a descriptor lets someone other than administrators change the
# companion tool (SDDL as Windows writes it), in the words of the log line.
AU_MODIFY = "(A;OICI;0x1301bf;;;AU)"
LOCKED = "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)"


@pytest.mark.parametrize("sddl, why", [
    # an elevated installer's C:\HOB under C:\: Authenticated Users may modify, inherited from C:\
    ("O:BAD:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIIOID;GA;;;CO)(A;OICIID;0x1200a9;;;BU)"
     "(A;ID;0x1301bf;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)",
     "C:\\HOB gives NT AUTHORITY\\Authenticated Users the right: write data or create files, "
     "append data or create folders, write extended attributes, write attributes, delete"),
    ("O:BA" + LOCKED, "only administrators"),                     # owner Administrators, inheritance off
    ("O:SY" + LOCKED, "only administrators"),
    ("O:S-1-5-21-1-2-3-1001" + LOCKED,                            # a user's own: the owner may change it
     "C:\\HOB is owned by S-1-5-21-1-2-3-1001, who may change its permissions"),
    ("O:BAD:P(A;;FA;;;BA)(A;;0x4;;;BU)",
     "C:\\HOB gives BUILTIN\\Users the right: append data or create folders"),
    ("O:BAD:P(A;;FA;;;BA)(A;OICIIO;FA;;;BU)", "only administrators"),   # for what is made inside only
    ("O:BAD:P(A;;FA;;;BA)(D;;FA;;;WD)", "only administrators"),   # a deny entry gives no right
    ("O:BAD:P(A;;FA;;;BA)(A;;WD;;;WD)", "C:\\HOB gives Everyone the right: change permissions"),
    ("O:BA", "C:\\HOB has no permissions at all: everyone has full control"),
])
def test_what_lets_others_change_the_companion_tool(machine, sddl, why):
    assert check(machine, "who", "C:\\HOB", sddl) == why


# The companion tool's verdict. Wine keeps no security descriptor: measured, every
# file reads back as owned by the running user (S-1-5-21-0-0-0-1000) with the user
# and SYSTEM given full control and Everyone read, so on the bench every C:\HOB
# is one a user made, and untrusted (expected divergence: an administrator's
# C:\HOB cannot be made here; the trusted path is run with the sections alone).
@pytest.mark.parametrize("hob, verdict, why", [
    (None, None, None),
    ("file", "untrusted", "C:\\HOB is owned by "),     # the bench's user, by name
    ("folder", None, None),               # no program there
])
def test_companion_tool_verdict(hob, verdict, why):
    m = new_machine("hob-verdict")
    m.mkdir("C:\\probe")
    if hob == "file":
        m.put("C:\\HOB\\HOB.exe", (m.drive / "windows" / "simbench-recorder.exe").read_bytes())
    elif hob == "folder":
        m.mkdir("C:\\HOB\\HOB.exe")
    r = launch(m, "DUV.exe", "DUV.exe", "/s")
    assert r.returncode == 0
    env = environment(m)
    assert env.get("_DUVHOB") == verdict
    if why:
        assert env["_DUVHOBWHY"].startswith(why) and env["_DUVHOBWHY"].endswith(", who may change its permissions")
    else:
        assert "_DUVHOBWHY" not in env


def test_the_interpreter_reads_no_command_processor_key_of_the_user():
    """/d: no AutoRun command; /e:on /v:off: the script is read the same whatever
    the user's Command Processor key says. Expected divergence: Wine's cmd reads
    no such key (measured: AutoRun and DelayedExpansion=1 there change nothing),
    so the bench shows no run with them: the launcher itself is checked."""
    assert b'" /d /e:on /v:off /c C:\\DUV.bat ' in built(bench().launcher()).read_bytes()


# --- the shell --------------------------------------------------------------------------------

# (a shell runs when DUV starts, the script ends it, the launcher starts it again)
@pytest.mark.parametrize("shell, ended, started", [
    (True, True, True),
    (True, False, False),          # still running: not a second one
    (False, True, True),           # none before the run (it had crashed): the desktop comes back
])
def test_the_launcher_starts_the_shell_it_found_again(shell, ended, started):
    m = new_machine("shell-again", Kind(shell=shell))
    m.mkdir("C:\\probe")
    if ended:
        m.put("C:\\probe\\end-shell")
    m.boot()
    before = len(m.journal())
    r = launch(m, "DUV.exe", "DUV.exe", "/s")
    time.sleep(1)
    calls = [c.strip() for t, c in m.journal()[before:] if t == "explorer"]
    m.stop()
    assert r.returncode == 0 and runs(m) == ["ran with [/s] []"]
    # by its full path, with the token of the shell that ran (the bench runs
    # every program as one user, so the token shows no difference here)
    assert calls == (['"C:\\windows\\explorer.exe"'] if started else [])


# --- how the run ended, as the exit code says --------------------------------------------------

# (what the probe leaves at its end, the launcher's exit code). The script's
# last step marks its end with the run's name the launcher told it; a run
# that ended without this run's mark ended early, whatever its interpreter's
# exit code. (The table through the real script: test_exit_codes.)
@pytest.mark.parametrize("probe, code", [
    ({}, 0),
    ({"C:\\probe\\restart": b""}, 3010),                       # a network reset asks for a restart
    ({"C:\\probe\\keep": b""}, 4),                             # ended before its last line
    ({"C:\\probe\\mark": b"1234-5678 complete\r\n"}, 4),       # an earlier run's mark
    ({"C:\\probe\\mark": b" complete\r\n"}, 4),                # a mark without a run's name
    ({"C:\\probe\\mark": b"complete\r\n"}, 4),
])
def test_the_exit_code_follows_the_scripts_end_mark(machine, probe, code):
    for win, data in probe.items():
        machine.put(win, data)
    try:
        r = launch(machine, "DUV.exe", "DUV.exe", "/s", whole=True)
    finally:
        for win in probe:
            machine.path(win).unlink()
    assert whole_exit_code(machine) == code
    assert runs(machine) == ["ran with [/s] []"]
    assert not machine.exists("C:\\DUV\\Finished.txt")
    assert not machine.exists("C:\\DUV.dat") and not machine.exists("C:\\DUV.bat")


def test_an_end_mark_left_in_the_working_folder_does_not_speak_for_the_run(machine):
    """A mark an earlier run left (the working folder kept, say) is gone before
    the script runs: a script that ends early is not taken for a complete one."""
    machine.put("C:\\DUV\\Finished.txt", b"complete\r\n")
    with script_stops_early(machine):
        r = launch(machine, "DUV.exe", "DUV.exe", "/s")
    assert r.returncode == 4 and runs(machine) == ["ran with [/s] []"]
    assert not machine.exists("C:\\DUV\\Finished.txt")


# --- a working folder held for a moment --------------------------------------------------------

WAITS = "The folder C:\\DUV cannot be used yet; DUV tries again for a few seconds."
LET_GO = "C:\\SimBench\\let-go"


def an_earlier_working_folder(m):
    """An earlier run's C:\\DUV, held by a program (a scanner, a preview), and
    its script file, which the launcher deletes just before it moves the folder."""
    m.mkdir("C:\\probe")
    m.put("C:\\DUV\\DUV.txt", CANARY)
    m.put("C:\\DUV.dat", b"an earlier run's")


def test_a_working_folder_held_for_a_moment_is_waited_for():
    m = new_machine("held-moment")
    an_earlier_working_folder(m)
    hold_files(m, "/until:" + LET_GO, "C:\\DUV")

    def let_go_once_tried():
        # the launcher is at the folder once it has deleted the script file
        m.wait_for(lambda: not m.exists("C:\\DUV.dat"), 120, "the launcher to reach its working folder")
        time.sleep(0.5)
        m.put(LET_GO)

    import threading
    t = threading.Thread(target=let_go_once_tried, daemon=True)
    t.start()
    r = launch(m, "DUV.exe", "DUV.exe", "/s")
    t.join(timeout=120)
    m.stop()
    out = lines(r.stdout)
    assert r.returncode == 0 and runs(m) == ["ran with [/s] []"], out
    assert WAITS in out and MOVED.format("C:\\DUV.1") in out
    assert m.path("C:\\DUV.1\\DUV.txt").read_bytes() == CANARY


@pytest.fixture(scope="module")
def held_longer():
    """A run whose earlier C:\\DUV stays held past the launcher's wait."""
    m = new_machine("held-longer")
    an_earlier_working_folder(m)
    hold_files(m, "C:\\DUV")
    r = launch(m, "DUV.exe", "DUV.exe", "/s")
    m.stop()
    return m, r, lines(r.stdout)


def test_a_working_folder_held_longer_stops_the_run(held_longer):
    m, r, out = held_longer
    assert r.returncode == 2, out
    assert WAITS in out
    said = out[out.index(STOPPED) + 1:]
    assert len(said) == 2
    assert said[1] == "Close that program, or wait until it lets go of the folder, then run DUV again."
    assert runs(m) == [] and m.path("C:\\DUV\\DUV.txt").read_bytes() == CANARY
    assert not m.exists("C:\\DUV.1") and not m.exists("C:\\DUV.bat")


@pytest.mark.xfail(strict=True, reason="Wine's Restart Manager names no program that holds a file "
                   "(the launcher then says that a program holds the folder, unnamed)")
def test_the_stop_names_what_holds_the_working_folder(held_longer):
    _, _, out = held_longer
    said = out[out.index(STOPPED) + 1]
    assert said.startswith("The folder C:\\DUV, or a file in it, is held by: simbench-holder.exe (process ")


@pytest.mark.parametrize("shell", [True, False])
def test_the_script_is_told_which_shell_to_end(shell):
    """_DuvShellPid: the shell of the run's own session (the bench has one
    session, 1); none when no shell runs. The shell is not among the processes
    the script must never end."""
    m = new_machine("shell-told", Kind(shell=shell))
    m.mkdir("C:\\probe")
    m.boot()
    shells = [pid for name, pid in m.processes() if name == "explorer.exe"]
    r = launch(m, "DUV.exe", "DUV.exe", "/s")
    here = check(m, "here")
    m.stop()
    assert r.returncode == 0 and runs(m) == ["ran with [/s] []"]
    env = environment(m)
    assert env["_DUVSESSION"] == here.split("=")[1] == "1"
    if shell:
        assert int(env["_DUVSHELLPID"]) == shells[-1]
        assert str(shells[-1]) not in env["_DUVKEEP"].split(" ")
    else:
        assert "_DUVSHELLPID" not in env


@pytest.mark.parametrize("silent", [True, False])
def test_a_desktop_that_cannot_come_back_is_said(silent):
    """The shell ended by the run cannot be started again (its program is gone):
    the console and the main log say so, in either mode. (An interactive run
    then waits for Enter in its console window; the bench gives programs pipes,
    not a console, and a run without a console never waits.)"""
    m = new_machine("shell-gone", Kind(shell=True))
    m.mkdir("C:\\probe")
    m.put("C:\\probe\\end-shell")
    m.put("C:\\probe\\no-shell-program")
    m.boot()
    r = launch(m, "DUV.exe", "DUV.exe", *(["/s"] if silent else []), input="\n")
    m.stop()
    said = [l for l in lines(r.stdout) if "desktop" in l]
    assert len(said) == 1 and said[0].startswith("DUV could not start the Windows desktop again as its user")
    assert said[0].endswith(". Sign out and sign in again to get it back.")
    assert said[0] in lines(m.read("C:\\DUV\\DUV.txt"))
    assert r.returncode == 0 and m.exists("C:\\probe\\explorer.off")

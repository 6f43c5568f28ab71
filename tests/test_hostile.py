"""Runs on machines set against the tool: programs planted under the names of
Windows tools, a user environment that names other system folders, a TEMP
that points at the user's own files, a file where the working folder goes,
and a run that ends before its end.

One complete run of DUV.exe (from Downloads, on the planted machine) is shared
by the first tests; the other tables run the launcher on a run held at a
chosen tool and ended there, or the opening and closing sections with the one
section they are about."""
import os
import re
import time

import pytest

from duvscript.lint import EXTERNAL_TOOLS
from machines import FRAME, SHELL, SYSTEM32, TASKMGR_KEY, new_machine, root_entries, run
from simbench.machine import Kind
from simbench.seeding import set_environment
from simbench.seeds import CANARY, demo

USER = "C:\\users\\root"
DOWNLOADS = USER + "\\Downloads"
TEMP = USER + "\\AppData\\Local\\Temp"
SYSNATIVE = "c:\\windows\\sysnative\\"        # the 64-bit tools, for a 32-bit program
FAKE_ROOT = "C:\\ProgramData\\Fake"          # where the user's environment says Windows is

# Folders a user (or a browser) can write to; the launcher starts from the first.
PLANTED_IN = (DOWNLOADS, TEMP, "C:\\ProgramData", USER + "\\AppData\\Roaming",
              USER + "\\AppData\\Local", FAKE_ROOT, FAKE_ROOT + "\\System32",
              FAKE_ROOT + "\\System32\\WindowsPowerShell\\v1.0", FAKE_ROOT + "\\Sysnative")
# Every program of Windows the script may call, as NAME.exe, and as NAME.com
# for the ones Windows keeps under that extension.
PLANTED = sorted([f"{t}.exe" for t in EXTERNAL_TOOLS] + ["more.com", "chcp.com", "mode.com", "tree.com"])


def plant(m):
    decoy = m.path("C:\\Windows\\simbench-decoy.exe")
    for folder in PLANTED_IN:
        m.mkdir(folder)
        for name in PLANTED:
            os.link(decoy, m.path(f"{folder}\\{name}"))
    # A companion tool a user made: on the bench every file reads as the user's.
    m.put("C:\\HOB\\HOB.exe", m.path("C:\\Windows\\simbench-recorder.exe").read_bytes())
    # What a user may set for their own programs: the system folders and the
    # interpreter elsewhere, and their own folder first in the program search.
    # Names the interpreter and the script give values of their own: a planted
    # command in the date, a Safe Mode made up from text, the companion tool's
    # and Safe Mode's verdicts, which only the launcher gives.
    set_environment(m, SystemRoot=FAKE_ROOT, windir=FAKE_ROOT, ComSpec=DOWNLOADS + "\\cmd.exe",
                    PATH=DOWNLOADS, DATE=f"1&{DOWNLOADS}\\find.exe&rem", ERRORLEVEL="0",
                    MINE="safeboot", _DuvSafeMode="1", _DuvHob="trusted", _DuvShell="script")


def until_the_script_ends(m, seen):
    """Where the bench runs the 32-bit DUV.exe under Wine's start.exe, the sweep
    over all processes ends start.exe and the launcher with it (the script runs
    on in its own interpreter): the machine is looked at once the script has
    started the shell again and deleted itself."""
    end = time.monotonic() + 600
    while time.monotonic() < end:
        if m.journal_tools().count("explorer") >= 2 and not m.exists("C:\\DUV.bat"):
            return
        time.sleep(0.5)


@pytest.fixture(scope="module")
def planted():
    m = new_machine("planted", Kind(version="10", bits=64), demo)
    plant(m)
    return run(m, "/s", launcher=True, sections=None, during=until_the_script_ends, settle=("explorer",))


def decoys(r):
    return [c for t, c in r.journal if t == "decoy"]


def test_no_planted_program_runs(planted):
    assert decoys(planted) == []
    # the tools the frame and the temp folders call came from the system folders
    for tool in ("find", "powershell", "takeown", "schtasks", "more"):
        progs = planted.programs(tool)
        assert progs and all(p.startswith((SYSTEM32, SYSNATIVE)) for p in progs), (tool, progs)
    # the planted companion tool's presence skips the countdown: no timeout at
    # all, neither the system's nor a planted one (the countdown's own is
    # looked at where the machine has no companion tool)
    assert planted.programs("timeout") == []
    # bcdedit is only in the 64-bit system folder: a 32-bit interpreter reaches
    # it under Sysnative, a 64-bit one (the bench without 32-bit programs) in System32
    assert planted.programs("bcdedit") in ([SYSTEM32 + "bcdedit.exe"], [SYSNATIVE + "bcdedit.exe"])


def test_the_planted_machine_is_cleaned_and_left_usable(planted):
    r, m = planted, planted.machine
    log = r.log()
    assert log[-2:] == ["--End of File--", ""]
    assert "[F8 boot menu option enabled]" in log and "Restore point has been created successfully." in log
    assert not m.exists("C:\\Program Files\\OptimizerPro")
    assert m.path(USER + "\\Documents\\letter.txt").read_bytes() == CANARY
    # a complete run: the lock lifted and the shell started by the run itself,
    # once; the launcher had nothing left to do
    assert r.taskmgr == "0x0"
    assert r.programs("explorer") == [SHELL, SHELL]          # the machine's start, the run's end
    assert not m.exists("C:\\DUV\\EnableTaskManager.bat")
    assert root_entries(r.diff) == ["C:\\DUV"]
    assert m.exists(DOWNLOADS + "\\cmd.exe") and m.exists(FAKE_ROOT + "\\explorer.exe")


def test_a_companion_tool_a_user_made_is_not_started(planted):
    """Its presence alone skips the countdown (the run is zero-touch anyway);
    its files never run, and the log names the object, the account and what
    lets that account change it."""
    r, m = planted, planted.machine
    assert "hob" not in [t for t, _ in r.journal] and not m.exists("C:\\HOB\\Progs")
    assert "/T 10" not in r.args("timeout")
    said = [l for l in r.log() if l.startswith("The companion tool C:\\HOB\\HOB.exe was not started")]
    assert len(said) == 1 and re.fullmatch(
        r"The companion tool C:\\HOB\\HOB\.exe was not started and its process not spared, as users other "
        r"than administrators can change it: C:\\HOB is owned by \S+, who may change its permissions\.", said[0])


# --- a run that ends early -----------------------------------------------------------------

def held_at(m, seen, tool):
    """Wait until the run is held at TOOL; note the Task Manager lock then, and
    where the journal stands."""
    m.wait_for(lambda: tool in m.journal_tools()[1:], 300, f"the run to reach {tool}")
    seen["taskmgr"] = m.reg_query("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                                  "DisableTaskMgr")
    seen["journal"] = len(m.journal())


def end_the_interpreter_at(tool):
    """A `during` hook: once the run reaches TOOL (held there by the bench), its
    interpreter is ended, as when its window is closed or it fails hard."""
    def during(m, seen):
        held_at(m, seen, tool)
        m.run("C:\\windows\\system32\\taskkill.exe", "/f", "/im", "cmd.exe", timeout=60)
    return during


# (tool the run is ended at, lock in force then, what the launcher must do)
@pytest.mark.parametrize("at, locked, recovers", [
    ("timeout", None, False),         # the countdown: nothing changed yet, nothing to undo
    ("powershell", "0x1", True),      # the restore point: shell stopped, Task Manager locked
])
def test_a_run_ended_early_leaves_the_machine_usable(at, locked, recovers):
    m = new_machine("ended", Kind())
    m.put("C:\\canary.txt", CANARY)
    r = run(m, "/s", launcher=True, sections=None, settings={"hold": at}, during=end_the_interpreter_at(at))
    assert r.returncode == 4                                  # the script ended early
    assert r.observed["taskmgr"] == locked
    assert r.taskmgr in (None, "0x0")
    after = [t for t, _ in r.journal[r.observed["journal"]:] if t not in ("taskkill", "tasklist")]
    assert after == (["explorer"] if recovers else [])       # started by the launcher, by full path
    assert r.programs("explorer")[-1] == SHELL
    assert "explorer.exe" in r.images()
    assert not m.exists("C:\\DUV\\EnableTaskManager.bat")
    assert m.exists("C:\\DUV\\DUV.txt") == recovers           # the log so far stays
    assert root_entries(r.diff) == ["C:\\DUV"]                 # made by the launcher
    assert m.path("C:\\canary.txt").read_bytes() == CANARY


def test_the_undo_file_stays_while_the_lock_is_in_force():
    """The run is ended at the restore point when the registry tool can no
    longer be started: the launcher cannot lift the lock, and keeps the undo
    file, the sign that the run did not finish."""
    tools = [f"C:\\windows\\{folder}\\reg.exe" for folder in ("system32", "syswow64")]

    def during(m, seen):
        m.wait_for(lambda: "powershell" in m.journal_tools()[1:], 300, "the run to reach powershell")
        for win in tools:
            if m.exists(win):
                m.path(win).rename(m.path(win + ".away"))
        m.run("C:\\windows\\system32\\taskkill.exe", "/f", "/im", "cmd.exe", timeout=60)

    m = new_machine("lock-stays", Kind())
    r = run(m, "/s", launcher=True, sections=None, settings={"hold": "powershell"}, during=during)
    for win in tools:
        if m.exists(win + ".away"):
            m.path(win + ".away").rename(m.path(win))
    assert m.reg_query(TASKMGR_KEY, "DisableTaskMgr") == "0x1"
    assert m.exists("C:\\DUV\\EnableTaskManager.bat")
    assert r.programs("explorer")[-1] == SHELL                  # the desktop came back all the same


# --- an earlier run's working folder ----------------------------------------------------

# What an earlier run left in the C:\DUV the launcher made and kept for the
# script (the bench cannot show the launcher keeping it: every folder reads as
# a user's there, see test_launcher): written at the script's very start.
EARLIER = {"C:\\DUV\\DUV.txt": "earlier log", "C:\\DUV\\RevertChrome.bat": "earlier undo tool",
           "C:\\DUV\\Earlier\\Cleaned.txt": "earlier deletion log"}


def with_an_earlier_run(text):
    made = b"md C:\\DUV\\Earlier\r\n" + b"".join(f"echo {v}>{win}\r\n".encode() for win, v in EARLIER.items())
    return text.replace(b"@echo off\r\n", b"@echo off\r\n" + made, 1)


# (where the run ends, whether the earlier run's files are still there)
@pytest.mark.parametrize("ended_at, kept", [
    ("timeout", True),           # closed during the countdown: nothing lost
    (None, False),               # after it the script empties the folder for its own logs
])
def test_an_earlier_runs_logs_stay_until_the_countdown_has_run_out(ended_at, kept):
    m = new_machine("earlier-logs", Kind())
    m.put("C:\\canary.txt", CANARY)
    r = run(m, "/s", edit=with_an_earlier_run, settings={"hold": ended_at} if ended_at else None,
            during=end_the_interpreter_at(ended_at) if ended_at else None)
    if kept:
        assert {win: m.read(win).strip() if m.exists(win) else None for win in EARLIER} == EARLIER
    else:
        # (the launcher's private folder, with the carried tool, and the
        # quarantine stay; the tool writes the restore tool anew)
        assert sorted(p.name for p in m.path("C:\\DUV").iterdir()) == [
            "DUV.txt", "Private", "Quarantine", "Removed.txt", "Restore.bat", "info.txt"]
        assert r.log()[0] == "Virelane Removal Tool Log" and r.log()[-2:] == ["--End of File--", ""]
    assert m.path("C:\\canary.txt").read_bytes() == CANARY


# --- no working folder -------------------------------------------------------------------

def test_a_file_in_place_of_the_working_folder_stops_the_run_unchanged():
    m = new_machine("duv-is-a-file", Kind())
    m.put("C:\\DUV", b"the user's own file\r\n")
    r = run(m, "/5", launcher=True, sections=None)
    assert m.read("C:\\DUV") == "the user's own file\r\n"
    assert root_entries(r.diff) == [] and root_entries(r.diff, "removed") == []
    assert r.diff.changed == [] and r.diff.removed == []
    # stopped by the launcher before the script: nothing started, a failure's exit code
    assert [t for t, _ in r.journal] == ["explorer"] and r.returncode == 2
    assert r.taskmgr is None and "explorer.exe" in r.images()
    out = [l.rstrip() for l in r.stdout.splitlines()]
    assert out[-3:] == ["DUV has stopped before changing anything.",
                        "A file named C:\\DUV is in the way of DUV's working folder (DUV keeps its logs there).",
                        "Move or rename that file, then run DUV again."]


def test_the_sections_stop_without_their_working_folder():
    """Should C:\\DUV be gone when the script starts, it stops before any change."""
    m = new_machine("duv-gone", Kind())
    r = run(m, "/5", sections=("01", "02", "03", "04"), edit=lambda t: t.replace(b"c:\r\n", b"rd /s /q C:\\DUV\r\nc:\r\n", 1))
    assert [t for t, _ in r.journal] == ["explorer", "timeout", "timeout"]
    assert r.args("timeout")[-1] == "/T 60"
    assert r.taskmgr is None and not m.exists("C:\\DUV")
    assert "but that folder could not be made. Make sure drive C: can be written to, then run DUV again." in \
        [l.rstrip() for l in r.stdout.splitlines()]


# --- the user's temp folder ---------------------------------------------------------------

# TEMP values (in the user's registry environment) and whether the run empties
# that folder: only the folder Windows makes for the user's temporary files, or
# a folder right inside it, is emptied.
@pytest.mark.parametrize("temp, emptied", [
    (TEMP, True),
    (TEMP.upper() + "\\", True),                          # letter case, a trailing backslash
    (TEMP + "\\2", True),                                 # a Remote Desktop session's folder
    (TEMP + "\\..\\Temp", True),
    ("C:\\", False),                                      # a drive's root
    ("C:\\Windows", False),
    ("C:\\users", False),                                 # above every profile
    (USER, False),                                        # the profile
    (USER + "\\Documents", False),
    (USER + "\\Desktop", False),
    (USER + "\\AppData", False),                          # holds the known folders of AppData
    (USER + "\\AppData\\Local", False),                   # holds Temp itself
    (TEMP + "\\..", False),
    (USER + "\\Documents\\Temp", False),                  # named Temp, but the user's own
    ("C:\\Temp", False),
])
def test_only_the_users_own_temp_folder_is_emptied(temp, emptied):
    m = new_machine("temp", Kind())
    folder = os.path.normpath(temp.replace("\\", "/")).replace("/", "\\").rstrip("\\") or "C:\\"
    if folder.endswith(":"):
        folder += "\\"
    seeded = [f"{folder}\\zz-canary-{i}.dat".replace("\\\\", "\\") for i in (1, 2)]
    seeded.append(f"{folder}\\zz-canary-sub\\inside.dat".replace("\\\\", "\\"))
    for p in seeded:
        m.put(p, CANARY)
    m.put(USER + "\\Documents\\letter.txt", CANARY)
    m.mkdir(TEMP)
    set_environment(m, TEMP=temp, TMP=temp)
    r = run(m, "/s", sections=FRAME + ("11",))
    gone = [p for p in seeded if not m.exists(p)]
    assert gone == (seeded if emptied else [])
    assert m.path(USER + "\\Documents\\letter.txt").read_bytes() == CANARY
    assert m.path(folder).is_dir()
    note = f'The temp folder "{temp}" was not emptied: it is not the user\'s own temporary folder.'
    assert (note in r.log()) == (not emptied)
    assert r.log()[-2:] == ["--End of File--", ""] and r.taskmgr == "0x0"


# --- a launcher ended from outside -------------------------------------------------------------

def end_the_launcher_at(tool):
    """A `during` hook: once the run reaches TOOL (held there by the bench), the
    launcher alone is ended, as a deployment engine's time limit or taskkill /f
    ends it; the held tool is then let go, and the script runs on to its end."""
    def during(m, seen):
        held_at(m, seen, tool)
        m.run("C:\\windows\\system32\\taskkill.exe", "/f", "/im", "DUV.exe", timeout=60)
        # no later call of the tool is held (the run may call it again), then
        # the held one is let go
        m.settings(timeout__max_wait=0, notepad__close_after=120)
        m.run("C:\\windows\\system32\\taskkill.exe", "/f", "/im", f"{tool}.exe", timeout=60)
        m.wait_for(lambda: not m.exists("C:\\DUV.bat"), 900, "the script to reach its end")
    return during


def end_the_launcher(at):
    m = new_machine("launcher-ended", Kind())
    r = run(m, "/s", launcher=True, sections=None, settings={"hold": at}, during=end_the_launcher_at(at),
            settle=("explorer",), whole_exit_code=True)
    return m, r


def hand_over(m):
    return m.read("C:\\DUV\\Private\\Desktop.txt").splitlines()


# (tool the launcher is ended at, the lock then)
@pytest.mark.parametrize("at, locked", [
    ("timeout", None),           # the countdown: the script has not locked Task Manager yet
    ("schtasks", "0x1"),         # Phase 2: the shell stopped, Task Manager locked
])
def test_a_launcher_ended_from_outside_leaves_the_machine_usable(at, locked):
    """The script runs on to its end; its last lines lift the lock, and the
    carried tool, finding the launcher gone (by its id and start time), starts
    the shell again with the shell's token the launcher handed over. A
    deployment engine sees the launcher's end with taskkill's code."""
    m, r = end_the_launcher(at)
    assert r.observed["taskmgr"] == locked
    assert r.returncode == 1                                    # taskkill /f's code, not the script's
    assert r.log()[-2:] == ["--End of File--", ""]             # the script went to its end
    assert r.taskmgr == "0x0"
    started = [c.strip() for t, c in r.journal[r.observed["journal"]:] if t == "explorer"]
    assert started == ['"C:\\windows\\explorer.exe"']          # once, by the tool, by its full path
    assert "explorer.exe" in r.images()
    # the tool took the shell's token the launcher handed over, and started
    # the shell by a way of the plan (it notes both in the hand-over, which
    # only administrators read)
    assert hand_over(m)[-2:] == ["token taken", "started linked-token/as-user"]
    assert not m.exists("C:\\DUV.bat") and not m.exists("C:\\DUV\\EnableTaskManager.bat")


@pytest.mark.xfail(strict=True, raises=AssertionError, reason=(
    "expected divergence (Wine): it has no Secondary Logon service, through which "
    "the shell's token starts the shell; the plan then leaves the run's linked, "
    "non-elevated token (the same user here). On Windows the handed token's way "
    "comes first (the ways by table: test_how_the_desktop_comes_back)"))
def test_the_desktop_comes_back_with_the_shells_own_token():
    m, r = end_the_launcher("timeout")
    assert hand_over(m)[-1] == "started shell-token/logon-service"

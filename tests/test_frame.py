"""Start and end of a run, on simulated machines.

Most cases run the opening and closing sections only (they stand alone, as
the script's sections do); the complete runs at the end take the real DUV.exe
through every section and check what must hold after any run."""
import shutil
import time

import pytest

from machines import FRAME, SHELL, SYSTEM32, TASKMGR_KEY, new_machine, root_entries, run
from simbench.machine import Kind

HEADER = ["Virelane Removal Tool Log", "DUV Build 129", None, "https://virelane.example",
          "All your malware to us belong", ""]
SEP = "=" * 59


def header_ok(log):
    assert [l for l, want in zip(log, HEADER) if want is not None] == [w for w in HEADER if w is not None]
    assert log[2].startswith("Date: ") and ", Time: " in log[2]


def after(log, line):
    return log[log.index(line) + 1:]


# --- platform: version, bitness, boot menu -------------------------------------------

@pytest.mark.parametrize("version, bits, env, line, boot_menu", [
    ("7", 64, None, "Windows 7 64 bit", False),
    ("vista", 32, None, "Windows Vista 32 bit", False),
    ("8", 64, None, "Windows 8 64 bit", True),
    ("8.1", 32, None, "Windows 8.1 32 bit", True),
    ("10", 64, None, "Windows 10 64 bit", True),
    ("10", 32, None, "Windows 10 32 bit", True),
    ("xp", 64, None, "OS unknown/damaged 64 bit", False),
])
def test_version_and_bitness(version, bits, env, line, boot_menu):
    m = new_machine("version", Kind(version=version, bits=bits), lane="32")
    r = run(m, "/s", env=env)
    log = r.log()
    header_ok(log)
    assert log[6] == line
    assert (log[7] == "[F8 boot menu option enabled]") == boot_menu
    assert r.args("bcdedit") == (["/set {default} bootmenupolicy legacy"] if boot_menu else [])
    # the 32-bit interpreter of a 64-bit Windows finds bcdedit only through Sysnative
    assert set(r.programs("bcdedit")) <= {m.seen_path("C:\\Windows\\System32\\bcdedit.exe").lower()}


# A 32-bit program on 64-bit Windows sees the 32-bit system folder as System32,
# where there is no bcdedit, and the 64-bit one under the alias Sysnative. Where
# the bench has no 32-bit programs (expected divergence: its interpreter is
# 64-bit, no alias), a plain folder Sysnative holding the 64-bit tools, with
# bcdedit gone from System32, stands in for that view.
SYSNATIVE = "C:\\Windows\\Sysnative"
POWERSHELL = "WindowsPowerShell\\v1.0\\powershell.exe"


@pytest.mark.parametrize("version", ["8", "8.1", "10"])
def test_64_bit_tools_through_sysnative(version):
    m = new_machine("sysnative", Kind(version=version, bits=64), lane="32")
    if not m.real_32bit_view:
        m.put(f"{SYSNATIVE}\\bcdedit.exe", m.path("C:\\Windows\\System32\\bcdedit.exe").read_bytes())
        m.put(f"{SYSNATIVE}\\{POWERSHELL}", m.path(f"C:\\Windows\\System32\\{POWERSHELL}").read_bytes())
        m.path("C:\\Windows\\System32\\bcdedit.exe").unlink()
    r = run(m, "/s")
    assert r.programs("bcdedit") == [SYSNATIVE.lower() + "\\bcdedit.exe"]
    assert set(r.programs("powershell")) == {f"{SYSNATIVE}\\{POWERSHELL}".lower()}
    log = r.log()
    assert log[6:8] == [f"Windows {version} 64 bit", "[F8 boot menu option enabled]"]
    assert "Restore point has been created successfully." in log


def test_boot_menu_failure_is_logged_as_such():
    r = run(new_machine("bcdedit-fails", Kind(version="8.1"), lane="32"), "/s", settings={"bcdedit": "fail"})
    assert r.log()[6:8] == ["Windows 8.1 64 bit", "[F8 boot menu option could not be enabled]"]


# --- modes -----------------------------------------------------------------------------

# The hand-over file; it runs with C:\HOB\Progs current, so timeout by its full path.
JUMP = f"{SYSTEM32}timeout.exe /t 30 \r\ncall c:\\hob\\hob.exe \r\n"


# The launcher's verdict on the companion tool reaches the script as _DuvHob
# (the launcher's own tests show how it is reached; on the bench every C:\HOB
# reads as user-made, so the trusted path is shown here, with the sections).
TRUSTED, UNTRUSTED = {"_DuvHob": "trusted"}, {"_DuvHob": "untrusted"}
UNTRUSTED_LINE = ("The companion tool C:\\HOB\\HOB.exe was not started and its process not spared, "
                  "as users other than administrators can change it")
# What the launcher found, as it tells the script; an account's name may hold
# characters the interpreter would act on, and it reaches the log as it is.
WHY = "C:\\HOB gives PC\\A&B %PATH% (x) ^! the right: delete"


@pytest.mark.parametrize("arg, hob, env, countdown, zero_touch", [
    ("/s", False, None, True, True),
    ("/S", False, None, True, True),
    ("/5", False, None, True, False),
    ("/5", False, {"silent": "1"}, True, False),         # a value from outside does not count
    ("/5", True, TRUSTED, False, True),                  # the companion tool: silent=6
    # one a user could change: its presence alone still skips the countdown and
    # makes the run zero-touch; only its files and its process lose out
    ("/5", True, UNTRUSTED, False, True),
    ("/5", True, {**UNTRUSTED, "_DuvHobWhy": WHY}, False, True),
    ("/5", True, None, True, False),                     # no verdict: as without it
])
def test_mode(arg, hob, env, countdown, zero_touch):
    trusted = env == TRUSTED
    untrusted = bool(env) and env.get("_DuvHob") == "untrusted"
    r = run(new_machine("mode", Kind(hob=hob)), arg, env=env,
            settings={"notepad__close_after": 1}, settle=("hob",) if trusted else ())
    assert ("/T 10" in r.args("timeout")) == countdown
    assert all(p == SYSTEM32 + "timeout.exe" for p in r.programs("timeout"))
    log = r.log()
    assert ("DUV is running in zero-touch mode. " in log) == zero_touch
    notepads = r.calls("notepad")
    if zero_touch:
        assert notepads == []
    else:
        assert [n.split()[-1] for n in notepads] == ["C:\\DUV\\DUV.txt", "C:\\DUV\\Cleaned.txt"]
    told = [l for l in log if l.startswith(UNTRUSTED_LINE)]
    if untrusted and "_DuvHobWhy" in env:
        assert told == [UNTRUSTED_LINE + ": " + WHY + "."]
    else:
        assert told == ([UNTRUSTED_LINE + "."] if untrusted else [])
    assert not r.machine.exists("C:\\DUV\\HobWhy.txt")
    if trusted:
        assert r.machine.read("C:\\HOB\\Progs\\jump.bat").lower() == JUMP
        assert "hob" in [t for t, _ in r.journal]
        assert "/t 30" in r.args("timeout")
    else:
        assert not r.machine.exists("C:\\HOB\\Progs\\jump.bat")
        assert "hob" not in [t for t, _ in r.journal] and "/t 30" not in r.args("timeout")
        assert r.machine.exists("C:\\HOB") == hob


def test_interactive_run_waits_for_the_main_log():
    """The main log opens first and alone; the lock and the stopped shell last until
    it is closed; then the deletion log opens and the shell comes back."""
    def watch(m, seen):
        m.wait_for(lambda: any("DUV.txt" in c for t, c in m.journal() if t == "notepad"), 300, "Notepad")
        time.sleep(1)
        seen["journal"] = m.journal()
        seen["taskmgr"] = m.reg_query(TASKMGR_KEY, "DisableTaskMgr")
        seen["undo file"] = m.exists("C:\\DUV\\EnableTaskManager.bat")
        m.put("C:\\SimBench\\close-notepad")

    r = run(new_machine("interactive", Kind()), "/5", during=watch,
            settle=(("explorer", "explorer.exe"), ("notepad", "Cleaned.txt")))
    waiting = r.observed["journal"]
    assert [t for t, _ in waiting if t in ("notepad", "explorer")][-1:] == ["notepad"]
    assert r.observed["taskmgr"] == "0x1"           # the lock is really in force
    assert r.observed["undo file"]
    tail = [(t, c.strip().split()[-1].strip('"').lower()) for t, c in r.journal[len(waiting):]
            if t in ("notepad", "explorer")]
    # (both are started with start and run alongside: either may record itself first)
    assert sorted(tail) == [("explorer", SHELL), ("notepad", "c:\\duv\\cleaned.txt")]
    assert r.taskmgr == "0x0"


# --- safe mode and the restore point ----------------------------------------------------

ENABLE = "-NoProfile Enable-ComputerRestore c:"
NEWEST = '-NoProfile -Command "(Get-ComputerRestorePoint | Measure-Object -Property SequenceNumber -Maximum).Maximum"'
CHECKPOINT = '-NoProfile checkpoint-computer -description "DUV" -RestorePointType MODIFY_SETTINGS'
ASKED = [ENABLE, NEWEST, CHECKPOINT]
RECENT = {"powershell__recent_restore_point": "yes"}     # Windows made one an hour ago


# Safe Mode is what the launcher read from Windows (_DuvSafeMode); a variable
# named or holding "safeboot", or ERRORLEVEL=0, from the user's environment is not.
SAFE = {"_DuvSafeMode": "1"}
NOT_SAFE = {"ERRORLEVEL": "0", "SAFEBOOT_OPTION": "Minimal", "MINE": "safeboot"}


@pytest.mark.parametrize("version, safe, settings, calls, points, line", [
    ("10", False, {}, ASKED + [NEWEST], ["1 DUV"], "Restore point has been created successfully."),
    ("10", True, {}, [], [], "Restore point was not created: Safe Mode detected."),
    ("10", NOT_SAFE, {}, ASKED + [NEWEST], ["1 DUV"], "Restore point has been created successfully."),
    ("10", False, {"powershell__Enable-ComputerRestore": "fail"}, [ENABLE], [],
     "Restore point was not created: system protection could not be enabled."),
    ("10", False, {"powershell__checkpoint-computer": "fail"}, ASKED, [],
     "Restore point was not created: Windows did not make it."),
    # From Windows 8 on, one restore point a day: the request warns and succeeds.
    ("8", False, RECENT, ASKED + [NEWEST], ["1 Windows Update"],
     "Restore point was not created: Windows makes one a day at most, and one was made in the last 24 hours."),
    ("7", False, RECENT, ASKED + [NEWEST], ["1 Windows Update", "2 DUV"],
     "Restore point has been created successfully."),
])
def test_restore_point(version, safe, settings, calls, points, line):
    m = new_machine("restore", Kind(version=version, safe_mode=bool(safe)))
    r = run(m, "/s", settings=settings, env=SAFE if safe is True else safe or None)
    log = r.log()
    safe = safe is True
    assert ("Safe Mode detected " in log) == safe
    tail = log[log.index("DUV is running in zero-touch mode. ") + 1:]
    assert tail[:3] == ["", line, ""]
    assert r.args("powershell") == calls
    # the 64-bit PowerShell
    assert set(r.programs("powershell")) <= {m.seen_path(f"C:\\Windows\\System32\\{POWERSHELL}").lower()}
    store = "C:\\SimBench\\restore-points.txt"
    made = [l.split("\t")[0] + " " + l.split("\t")[2] for l in r.text(store) if l] if m.exists(store) else []
    assert made == points
    assert ("WARNING: A new system restore point cannot be created" in r.stdout) == (points == ["1 Windows Update"])
    # (Restore.bat is the quarantine's restore tool, no leftover of a restore point)
    assert not [p for p in m.path("C:\\DUV").iterdir()
                if p.name.lower().startswith("restore") and p.name != "Restore.bat"]
    if safe:
        assert "Safe Mode detected " == log[8]


# --- the shell search ---------------------------------------------------------------------

def test_shell_search_with_no_shell_ignores_an_inherited_pid():
    m = new_machine("no-shell", Kind(shell=False))
    m.put("C:\\Apps\\bystander.exe", (m.drive / "windows" / "simbench-sleeper.exe").read_bytes())
    m.boot()         # the bystander started after Windows' own start-up, as a user's program is
    m.start("C:\\Apps\\bystander.exe")
    m.wait_for(lambda: "bystander" in m.journal_tools(), 20, "the bystander")
    pid = dict(m.processes())["bystander.exe"]
    r = run(m, "/s", boot=False, env={"pid": str(pid)})
    assert r.calls("taskkill") == []
    assert "bystander.exe" in r.images()


@pytest.mark.parametrize("impostor", [
    "explorer-helper.exe",                  # a name holding "explorer"
    "explorer,1&planted&rem,.exe",          # commas and a command in the name
])
def test_shell_search_ends_the_shell_only(impostor):
    """A process started after the shell whose name holds "explorer" is neither
    ended nor able to put anything into the command that ends the shell."""
    m = new_machine("shells", Kind())
    m.settings(timeout__max_wait=0)
    m.boot()
    m.put("C:\\Apps\\planted.exe", (m.drive / "windows" / "simbench-recorder.exe").read_bytes())
    m.put(f"C:\\Apps\\{impostor}", (m.drive / "windows" / "simbench-sleeper.exe").read_bytes())
    m.start(f"C:\\Apps\\{impostor}")
    m.wait_for(lambda: impostor[:-4] in m.journal_tools(), 20, "the impostor")
    shell = [pid for name, pid in m.processes() if name == "explorer.exe"][-1]
    r = run(m, "/s", boot=False, env={"PATH": "C:\\Apps"})
    assert r.args("taskkill") == [f"/f /pid {shell}"]
    assert impostor in r.images() and "planted" not in [t for t, _ in r.journal]
    assert shell not in [pid for _, pid in r.processes]


# The launcher decides which shell the run ends (tested by table with the
# launcher): the one of its own session, _DuvShellPid; the shells of other
# sessions are among the ids it spares, _DuvKeep; in session 0 (deployed as
# SYSTEM) it names none and spares all. Expected divergence: Wine has one
# session and one account, so the shells the launcher would spare are the
# machine's own, named here. The shell step, the known programs and the sweep
# all hold to it, and the script starts no shell of its own in session 0.
# Without a running launcher the shell is started at the end by the carried
# tool, which reads the sessions from Windows and starts none where one runs:
# the bench's shell, told here to be another session's, is in the run's own
# session and still runs, so none is started beside it.
@pytest.mark.parametrize("told, ended, started", [
    ("own session", True, True),
    ("another session", False, False),
    ("session 0", False, False),
])
def test_only_the_shell_of_the_runs_own_session_is_ended(told, ended, started):
    m = new_machine("shell-session", Kind())
    m.settings(timeout__max_wait=0)
    m.boot()
    shells = [pid for name, pid in m.processes() if name == "explorer.exe"]
    env = {"_DuvShell": "launcher", "_DuvSession": "0" if told == "session 0" else "1"}
    if told == "own session":
        env["_DuvShellPid"] = str(shells[-1])
    else:
        env["_DuvKeep"] = " ".join(map(str, shells))
    r = run(m, "/s", sections=FRAME + ("08", "10"), boot=False, env=env)
    ends = [a for a in r.args("taskkill") if a == f"/f /pid {shells[-1]}" or "explorer" in a.lower()]
    assert ends == ([f"/f /pid {shells[-1]}"] if ended else [])
    assert (shells[-1] in [pid for _, pid in r.processes]) == (not ended)
    recorded = [l for l in r.text("C:\\DUV\\Removed.txt") if "explorer.exe" in l.lower()]
    assert all(f"(pid {shells[-1]})" not in l for l in recorded) or ended
    # the machine's own start of the shell, then the one at the run's end
    assert len(r.calls("explorer")) == 1 + started


@pytest.mark.xfail(strict=True, reason="Wine's for /f keeps a quoted field whole where Windows' "
                   "splits it at every delimiter")
def test_for_f_splits_quoted_fields_at_every_delimiter():
    """Why the shell's row is taken by image name: on Windows, a comma inside a
    quoted CSV field moves every later field of the row."""
    m = new_machine("csv", Kind())
    m.put("C:\\t\\row.txt", b'"explorer,1.exe","1234"\r\n')
    m.put("C:\\t\\split.bat", b'@for /f "usebackq tokens=2 delims=," %%i in ("C:\\t\\row.txt") do @echo %%i\r\n')
    out = m.run(m.cmd, "/c", "C:\\t\\split.bat").stdout.strip()
    m.stop()
    assert out == '1.exe"'



# --- working folder, logs, report ------------------------------------------------------------

@pytest.mark.parametrize("guard, user", [(False, "root"), (True, "A B & (C)")])
def test_end_of_log_and_report_layout(guard, user):
    """The user's own paths are quoted: a profile named with blanks, & and
    parentheses still gets its guard entry and its Startup folder reported."""
    m = new_machine("report", Kind(user=user))
    home = f"C:\\users\\{user}"
    if guard:
        m.put(f"{home}\\AppData\\Local\\Temp\\smtpm")
    m.put(f"{home}\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\mine.lnk")
    m.put("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\all.lnk")
    r = run(m, "/s")
    end = after(r.log(), "Logging system information...")
    warning = ["WARNING!! Hidden icons detected, please run Unhide!"] if guard else []
    assert end == ["", *warning, "", "--End of File--", ""]
    rep = r.report()
    assert rep[:2] == ["DUV System Information", SEP]
    i = rep.index("Hosts File Listings:")
    assert rep[i - 2:i] == [SEP, SEP]
    assert rep[rep.index("Scheduled Tasks:"):] == [
        "Scheduled Tasks:", SEP, "Current User Startup Folder:", "mine.lnk", SEP,
        "System Startup Folder:", "all.lnk", "--End of File--", ""]


def test_report_lists_nothing_under_a_missing_folder():
    m = new_machine("report-missing", Kind())
    for d in ("C:\\Windows\\tasks", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"):
        shutil.rmtree(m.path(d), ignore_errors=True)
    r = run(m, "/s")
    rep = r.report()
    tasks = rep[rep.index("Scheduled Tasks:") + 1]
    assert tasks == SEP
    assert rep[rep.index("System Startup Folder:") + 1] == "--End of File--"


def test_second_run_replaces_the_first_runs_logs():
    m = new_machine("twice", Kind())
    run(m, "/s")
    m.put("C:\\DUV\\left-over.txt", b"from the first run")
    r = run(m, "/s")
    assert not m.exists("C:\\DUV\\left-over.txt")
    assert r.log().count("Virelane Removal Tool Log") == 1


@pytest.mark.parametrize("progs", [True, False])
def test_hand_over_to_the_companion_tool(progs):
    m = new_machine("hob", Kind(hob=True, hob_progs=progs))
    r = run(m, "/5", settle=("hob",), env=TRUSTED)
    assert m.read("C:\\HOB\\Progs\\jump.bat").lower() == JUMP
    assert root_entries(r.diff) == ["C:\\DUV"]
    started = [t for t, _ in r.journal[[t for t, _ in r.journal].index("explorer", 1):]]
    assert started.count("hob") == 1 and "notepad" not in started


def test_nothing_named_1_is_touched_and_the_lock_is_set():
    m = new_machine("ones", Kind())
    m.put("C:\\1\\keep.txt")
    m.put("C:\\DUV\\1", b"x")
    r = run(m, "/s")
    assert m.exists("C:\\1\\keep.txt")
    assert "Task Manager" not in r.stdout
    assert r.taskmgr == "0x0"

"""Phase 2 on simulated machines: the known programs and services, every other
process, and the temporary, task, start-up and cache folders.

One complete run of DUV.exe, stored under the file name duv.exe, takes the
whole phase through the real launcher (it comes first: it is the longest).
The other cases run the opening and closing sections with the one phase-2
section they are about (the sections stand alone)."""
import re
import shutil
import time

import pytest

from machines import FRAME, PIPE_FILE, SHELL, new_machine, run
from simbench.machine import Kind
from simbench.seeding import service_states, set_environment, start_programs
from simbench.seeds import CANARY, PHASE2_PROGRAMS, PHASE2_SERVICES, phase2

KILLED = re.compile(r'SUCCESS: The process (?:"(.+)" )?with PID \d+ has been terminated\.')


def kill_reports(lines):
    """Image names of the kill reports among lines, in order (a kill by id
    reports no name)."""
    return [m.group(1) for m in map(KILLED.fullmatch, lines) if m and m.group(1)]


def block(log, heading):
    """The main-log lines a section wrote after its heading, up to the next
    heading (the next line that is neither empty nor a kill report)."""
    rest = log[log.index(heading) + 1:]
    end = next(i for i, l in enumerate(rest) if l and not KILLED.fullmatch(l))
    return rest[:end]


def console(r):
    return r.stdout.replace("\r\n", "\n").split("\n")


def booted(name):
    m = new_machine(name, Kind())
    m.settings(timeout__max_wait=0)
    m.boot()
    return m


# --- the whole phase through the launcher ---------------------------------------------------

def until_the_script_ends(m, seen):
    """The launcher may be ended before the script is: wait (without failing, the
    run's own waits bound this one) until the script has started the shell again
    and deleted itself, so that the run is looked at after its end."""
    end = time.monotonic() + 600
    while time.monotonic() < end:
        if m.journal_tools().count("explorer") >= 2 and not m.exists("C:\\DUV.bat"):
            return
        time.sleep(0.5)


# Services of the phase-2 machine, and whether the service manager still knows
# them after the run.
SERVICES_KEPT = {
    "TBSrv": False,
    "Update Greener Web": False,                 # a name with blanks, quoted
    "qknfd": False,                              # not running: its stop fails, it goes all the same
    "clr_optimization_v4.0.30319_32": False,
    "TBSrvHelper": True,                         # only begins like TBSrv
    "clr_optimization_v4.0.30319_64": True,      # clr_optimization* is a name, not a pattern
}


def test_complete_run_as_duv_exe():
    """DUV.exe stored as duv.exe passes its name check; the sweep over all
    processes spares the launcher by its id (never by its name, whatever its
    letter case), so the run ends as a run of DUV.exe does. The one complete run
    also takes the whole phase: known programs and services, every other
    process, the folders."""
    m = new_machine("phase2-duv", Kind(), phase2)
    r = run(m, "/s", launcher="C:\\users\\root\\Downloads\\duv.exe", sections=None,
            during=until_the_script_ends, settle=("explorer",), whole_exit_code=True)
    try:
        states = service_states(m, *PHASE2_SERVICES)
    finally:
        m.stop()
    log, out = r.log(), console(r)
    # the launcher: spared by the id it gave the script, so it ends the run itself
    assert not [item for item, _ in record(r) if item.lower().startswith("duv.exe (pid ")], record(r)
    assert r.returncode == 3010          # complete; the network resets ask for a restart
    assert log[-2:] == ["--End of File--", ""] and r.taskmgr == "0x0"
    assert r.programs("explorer")[-1] == SHELL
    assert not m.exists("C:\\DUV.bat")
    # programs: known ones by name or pattern, unknown ones by the sweep (a name
    # with a blank too: the sweep reads whole names)
    survivors = [n for n in (p.rsplit("\\", 1)[1].lower() for p in PHASE2_PROGRAMS) if n in r.images()]
    assert survivors == []
    # services: every listed one stopped, then deleted; nothing else
    assert {n: s is not None for n, s in states.items()} == SERVICES_KEPT
    for n in ("TBSrv", "Update Greener Web"):
        assert f"The {n} service was stopped successfully." in out
    assert "Killing known malicious services." in out
    i = log.index("Killing known malicious services...")
    assert log[i - 2:i + 5] == ["", "", "Killing known malicious services...", "",
                                "", "", "Killing all other running processes..."]
    assert m.exists("C:\\Program Files\\qk\\qknfd.exe")     # a service's program file stays
    # folders
    for gone in ("C:\\users\\root\\AppData\\Local\\Temp\\is-4711.tmp",
                 "C:\\users\\root\\AppData\\Local\\Temp\\setup-4711.tmp",
                 "C:\\users\\root\\AppData\\Local\\Vendor\\cache-01.tmp",
                 "C:\\users\\root\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\Speed Cleaner.lnk",
                 "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\OptimizerPro.lnk",
                 "C:\\Windows\\Tasks\\OptimizerPro Update.job", "C:\\Windows\\System32\\Tasks\\Speed Cleaner Scan",
                 "C:\\Windows\\Temp\\dd_setup.log"):
        assert not m.exists(gone), gone
    for kept in ("C:\\users\\root\\AppData\\Local\\Temp", "C:\\users\\root\\Documents\\letter.txt",
                 "C:\\users\\root\\AppData\\Local\\Mozilla\\Firefox\\profiles.ini"):
        assert m.exists(kept), kept


# --- known programs ------------------------------------------------------------------

# Programs running when the known-program kills start, in catalogue order of
# what ends them, and where the kill report goes (None: the program survives).
KNOWN = [
    ("C:\\Program Files\\OptimizerPro\\OptimizerPro.exe", "log"),
    ("C:\\users\\root\\AppData\\Local\\OptimizerPro.exe", "log"),   # one line ends both
    ("C:\\Apps\\Speed Cleaner.exe", "log"),          # a blank in the name
    ("C:\\Apps\\backdoor.exe", "log"),               # Back*, letter case ignored
    ("C:\\Apps\\MyOptimizerTray.exe", "log"),        # *Optimizer*
    ("C:\\Apps\\CozyHelper.exe", "console"),         # coz*
    ("C:\\Apps\\GoogleUpdate.exe", "console"),
    ("C:\\Apps\\Keeper.exe", None),                  # not in the catalogue
    ("C:\\Apps\\Speed.exe", None),                   # the first word of a name with a blank
    ("C:\\Apps\\xBack.exe", None),                   # Back* matches from the start only
    ("C:\\Apps\\GoogleUpdateSetup.exe", None),       # a plain name matches whole
]


def test_known_programs_end_by_image_name():
    m = booted("known-programs")
    start_programs(m, *(p for p, _ in KNOWN))
    r = run(m, "/s", sections=FRAME + ("08",), boot=False)
    name = lambda p: p.rsplit("\\", 1)[1]
    images = r.images()
    for path, where in KNOWN:
        assert (name(path).lower() in images) == (where is None), path
    out = console(r)
    i = out.index("Phase 2")
    assert out[i - 1:i + 2] == ["", "Phase 2", "Killing known malicious processes."]
    assert kill_reports(out[i:]) == [name(p) for p, w in KNOWN if w == "console"]
    reports = block(r.log(), "Killing known malicious processes...")
    assert all(KILLED.fullmatch(l) for l in reports)
    # The shell is the catalogue's first entry: Wine's desktop may be ended by it.
    logged = kill_reports(reports)
    shells = logged.count("explorer.exe")
    assert logged == ["explorer.exe"] * shells + [name(p) for p, w in KNOWN if w == "log"]


def test_the_record_names_a_process_as_it_is_named():
    """A known program whose name holds = & % ! ( ) (a pattern of the
    catalogue takes it): ended, and recorded by its whole name, the = too."""
    m = booted("known-odd-name")
    odd = "a=1&b %PATH% (x)! Optimizer.exe"
    start_programs(m, f"C:\\Apps\\{odd}")
    r = run(m, "/s", sections=FRAME + ("08",), boot=False)
    assert odd.lower() not in r.images()
    rows = [l.split("\t") for l in r.text("C:\\DUV\\Removed.txt")[1:] if l]
    assert [(kind, re.sub(r" \(pid \d+\)$", "", item), result) for kind, item, result, *_ in rows
            if "Optimizer" in item] == [("process", odd, "ended")], rows


def test_known_programs_spare_the_processes_that_started_the_run():
    """A known program's name on a process that started the run (a deployment's
    installer, say, in _DuvKeep) ends every other process of that name, not it;
    the record names only the one ended."""
    m = booted("known-parents")
    start_programs(m, "C:\\Apps\\install.exe", "C:\\Deploy\\install.exe")
    first, second = [pid for name, pid in m.processes() if name == "install.exe"]
    keep = f"{second} 4"
    filter = " ".join(f'/fi "PID ne {p}"' for p in keep.split())
    r = run(m, "/s", sections=FRAME + ("08",), boot=False, env={"_DuvKeep": keep, "_DuvKeepFilter": filter})
    running = [pid for _, pid in r.processes]
    assert first not in running and second in running
    assert [l for l in r.text("C:\\DUV\\Removed.txt") if "install.exe" in l] == [
        f"process\tinstall.exe (pid {first})\tended"]
    assert r.args("taskkill").count(f"/f /im install.exe {filter}") == 1


# --- every other process ---------------------------------------------------------------

# Programs running when the sweep over all processes starts: (path, survives).
# Windows' own processes are told apart by where their image lies, the
# launcher by its id: a protected name anywhere else is anyone's program.
OTHERS = [
    ("C:\\Apps\\svchost.exe", False),        # a protected name outside the Windows folder
    ("C:\\users\\root\\AppData\\Roaming\\svchost.exe", False),   # a user's own, in the profile
    ("C:\\Apps\\spoolsv.exe", False),
    ("C:\\Apps\\conhost.exe", False),
    ("C:\\Apps\\DUV.exe", False),            # the launcher's name, but not the launcher's id
    ("C:\\users\\root\\Downloads\\duv.exe", True),   # the launcher (renamed): its id is in _DuvKeep
    ("C:\\Apps\\wmiprvse.exe", False),
    ("C:\\Apps\\Helper.exe", False),         # two processes of one name: each ended by its id
    ("C:\\Other\\Helper.exe", False),
    ("C:\\Apps\\Photo Viewer.exe", False),   # a blank in the name
    ("C:\\Apps\\AVeryLongImageNameBeyondTheColumn.exe", False),   # longer than the table's 25 characters
    ("C:\\Apps\\Keeper.exe", False),
]
KILLED_ID = re.compile(r"SUCCESS: The process with PID (\d+) has been terminated\.")


def record(r):
    """The removal record's process lines: (item, result)."""
    return [tuple(l.split("\t")[1:]) for l in r.text("C:\\DUV\\Removed.txt") if l.startswith("process\t")]


@pytest.mark.parametrize("where, verdict, spared", [
    ("C:\\HOB\\HOB.exe", "trusted", True),
    ("C:\\HOB\\HOB.exe", "untrusted", False),
    ("C:\\HOB\\HOB.exe", None, False),
    ("C:\\Apps\\HOB.exe", "trusted", False),      # the companion tool's name elsewhere
])
def test_companion_tool_is_spared_only_when_trusted_and_where_it_belongs(where, verdict, spared):
    """HOB.exe is the companion tool only as C:\\HOB\\HOB.exe and only when the
    launcher found it changeable by administrators alone; otherwise it is
    anyone's program of that name."""
    m = booted(f"hob-{verdict}")
    start_programs(m, where, "C:\\Apps\\Keeper.exe")
    r = run(m, "/s", sections=FRAME + ("10",), boot=False, env={"_DuvHob": verdict})
    ended = [item.split(" (pid ")[0] for item, _ in record(r)]
    assert ("HOB.exe" not in ended) == spared and "Keeper.exe" in ended
    assert ("hob.exe" in r.images()) == spared


def test_the_sweep_reads_the_processes_from_windows_not_from_a_listing_tool():
    """wmic listing nothing (WMI broken, as on many a damaged PC): the sweep
    never needed it; it reads each process from Windows itself. A protected
    name is no pass by itself (the listing tool's failure once spared every
    svchost.exe by name): the one in C:\\Apps is ended, Windows' own spared."""
    m = booted("no-wmic")
    silent = m.path("C:\\windows\\simbench-recorder.exe").read_bytes()   # prints nothing, exits 0
    for folder in ("system32", "syswow64"):
        tool = m.drive / "windows" / folder / "wbem" / "wmic.exe"
        if tool.exists():
            tool.unlink()
            tool.write_bytes(silent)
    start_programs(m, "C:\\Apps\\Helper.exe", "C:\\Apps\\Photo Viewer.exe", "C:\\Apps\\svchost.exe")
    before = m.processes()
    r = run(m, "/s", sections=FRAME + ("10",), boot=False)
    images = r.images()
    assert "helper.exe" not in images and "photo viewer.exe" not in images
    assert "services.exe" in images
    ended = [item.split(" (pid ")[0] for item, result in record(r) if result == "ended"]
    assert {"Helper.exe", "Photo Viewer.exe", "svchost.exe"} <= set(ended)
    assert ended.count("svchost.exe") == 1
    assert len([n for n, _ in before if n == "svchost.exe"]) == images.count("svchost.exe") + 1
    assert r.calls("wmic") == []


def test_every_process_but_windows_own_and_the_launchers_is_ended():
    m = booted("other-processes")
    windows_own = {pid for _, pid in m.processes()}
    start_programs(m, *(p for p, _ in OTHERS))
    before = m.processes()
    pids = {}                                     # the started programs' ids, by name
    for name, pid in before:
        if pid not in windows_own:
            pids.setdefault(name, []).append(pid)
    launcher = [pid for name, pid in before if name == "duv.exe"]
    r = run(m, "/s", sections=FRAME + ("10",), boot=False, env={"_DuvKeep": " ".join(map(str, launcher))})
    images, running = r.images(), {pid for _, pid in r.processes}
    for path, survives in OTHERS:
        name = path.rsplit("\\", 1)[1]
        assert bool(set(pids[name]) & running) == survives, path
    # Windows' own (in the bench's Windows folder): its svchost.exe and services.exe
    assert images.count("svchost.exe") == 1 and "services.exe" in images
    # (Wine starts its rpcss.exe again whenever a program asks for COM, as the
    # shell's start at the end does; Windows' runs in a protected svchost.exe.)
    for wine_own in ("winedevice.exe", "plugplay.exe"):
        assert wine_own not in images
    # one record line per process ended, by its name and id, checked afterwards
    lines = record(r)
    ended = {item for item, result in lines if result == "ended"}
    for path, survives in OTHERS:
        name = path.rsplit("\\", 1)[1]
        got = {f"{name} (pid {p})" for p in pids[name]} & ended
        assert bool(got) != survives, path
    assert len({f"Helper.exe (pid {p})" for p in pids["Helper.exe"]} & ended) == 2
    assert all(result == "ended" for _, result in lines), lines
    # each ended by its id, through the handle it was checked by: one kill
    # report in the main log for each record line, none for the spared
    kills = r.log()[r.log().index("Killing all other running processes..."):]
    reported = {int(m.group(1)) for m in map(KILLED_ID.fullmatch, kills) if m}
    assert reported == {int(item.split(" (pid ")[1].rstrip(")")) for item, _ in lines}
    assert not reported & set(launcher + pids.get("services.exe", []))
    # Wine's own service processes were ended too; the run still went to its end,
    # and the machine still answers (the lock was undone through reg, the
    # processes above were listed afterwards).
    assert r.log()[-2:] == ["--End of File--", ""]
    assert r.programs("explorer")[-1] == SHELL
    assert r.taskmgr == "0x0"


# --- temporary, task, start-up and cache folders ----------------------------------------

HOME = "C:\\users\\{user}"
LOCAL = HOME + "\\AppData\\Local"
TEMP = LOCAL + "\\Temp"

# The folder steps, in order: (key, folder, what the step takes from it):
#   files  the files right in the folder
#   tree   every file in the folder and below it; the folders stay
#   all    everything in the folder; the folder itself stays
#   tmp    every .tmp file in the folder and below it
FOLDERS = [
    ("tasks", "C:\\Windows\\Tasks", "files"),
    # The real (64-bit) task folder. On 64-bit Windows the launcher's 32-bit
    # interpreter reaches it through the alias Sysnative; on 32-bit Windows
    # System32 is the real one.
    ("definitions", "C:\\Windows\\System32\\Tasks", "files"),
    # The task tool deletes every task; the bench's deletes every definition file.
    ("scheduler", "C:\\Windows\\System32\\Tasks", "tree"),
    ("startup", HOME + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup", "tree"),
    ("all-startup", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup", "tree"),
    ("cache", LOCAL + "\\Microsoft\\Windows\\Temporary Internet Files\\Content.IE5", "all"),
    ("history", LOCAL + "\\Microsoft\\Windows\\History\\History.IE5", "tree"),
    ("local", LOCAL, "tmp"),
    ("temp", "{temp}", "all"),
    ("windows-temp", "C:\\Windows\\Temp", "all"),
]
SEEDED = ("a.dat", "b.tmp", "sub\\c.dat", "sub\\deep\\d.tmp")
CANARIES = ("C:\\canary.txt", "C:\\1\\keep.txt", HOME + "\\Documents\\letter.txt",
            LOCAL + "\\1", LOCAL + "\\Vendor\\1\\inside.dat")     # nothing named 1 is anyone's
HEADING = "Cleaning out temp folders...Log located at C:\\DUV\\Cleaned.txt"
GUARD_WARNING = "WARNING!! Hidden icons detected, please run Unhide!"


def folders(user, temp=None):
    """{key: (folder, how)} of one machine: its user and %temp%."""
    return {key: (folder.format(user=user, temp=temp or TEMP.format(user=user)), how)
            for key, folder, how in FOLDERS}


def taken(before, folder, how):
    """What a step must remove from its folder, given the machine's tree before
    the run (nothing when the folder is not there)."""
    root = folder.lower() + "\\"
    out = set()
    for path, (kind, *_) in before.items():
        if not path.lower().startswith(root):
            continue
        rest = path.lower()[len(root):]
        if how == "all" or kind == "file" and (
                how == "tree" or how == "files" and "\\" not in rest or how == "tmp" and rest.endswith(".tmp")):
            out.add(path)
    return out


def seed_folders(m, where, missing=(), as_file=(), guard=False):
    for key, (folder, _) in where.items():
        if key in missing or key in as_file:
            shutil.rmtree(m.path(folder), ignore_errors=True)
            if key in as_file:
                m.put(folder, CANARY)
            continue
        for name in SEEDED:
            m.put(f"{folder}\\{name}", b"x")
    if guard:
        m.put(where["temp"][0] + "\\smtpm", b"")


# Each case: the running user, folders missing (or a file in place of one),
# %temp% set to another path (in the user's registry environment, where Wine
# takes it from), the guard entry smtpm in the temporary folder, and whether the
# machine is a 64-bit Windows (its task folder reached through Sysnative) or a
# 32-bit one. Every folder there is seeded alike, and what the run removed must be
# exactly what the steps of the folders there take. A step whose folder is not
# there must act on no other folder; the folder that would be current instead
# holds what that step would take:
#   no cache folder          the all-users Startup folder, whose subfolders stay
#   temp not there           the local application data, whose non-.tmp files stay
#   no Windows temp folder   the user's temporary folder, kept by its guard
#   nothing there            the working folder C:\DUV with the logs, for every step
#                            (it is the current folder when the section begins here)
# Where a missing folder's step would only repeat the step before it (history
# after cache, say), nothing could show; "nothing there" covers those steps.
# The local application data cannot go missing here: Wine makes the profile's
# folder again whenever the machine starts.
ALL_MISSING = ("tasks", "definitions", "scheduler", "startup", "all-startup", "cache", "history",
               "temp", "windows-temp")


@pytest.mark.parametrize("user, missing, as_file, temp, guard, bits", [
    pytest.param("root", (), (), None, False, 64, id="all-there"),
    pytest.param("A B & (C)", (), (), None, False, 64, id="profile-with-blank-amp-parens"),
    pytest.param("root", ("cache",), (), None, False, 64, id="no-cache-folder"),
    pytest.param("root", ("temp",), (), "C:\\No Such Temp", False, 64, id="temp-not-there"),
    pytest.param("root", (), (), "C:\\Scratch & Temp (2)", False, 64, id="temp-elsewhere"),
    pytest.param("root", ("windows-temp",), (), None, True, 64, id="no-windows-temp-guarded"),
    pytest.param("root", ALL_MISSING, (), "C:\\No Such Temp", False, 64, id="nothing-there"),
    pytest.param("root", (), (), None, False, 32, id="32-bit-windows"),
    pytest.param("root", (), ("cache",), None, False, 64, id="file-in-place-of-cache-folder"),
])
def test_folder_steps(user, missing, as_file, temp, guard, bits, request):
    # The task folders of a 64-bit Windows are reached through Sysnative: the
    # case with every folder there runs in the 32-bit interpreter.
    lane = "32" if request.node.callspec.id == "all-there" else "64"
    m = new_machine("folders", Kind(user=user, bits=bits), lane=lane)
    where = folders(user, temp)
    seed_folders(m, where, missing, as_file, guard)
    for c in CANARIES:
        m.put(c.format(user=user), CANARY)
    if temp:
        set_environment(m, TEMP=temp, TMP=temp)
    m.settings(timeout__max_wait=0)
    m.boot()
    before = m.snapshot()
    r = run(m, "/s", sections=FRAME + ("11",), boot=False)

    # A TEMP set elsewhere is not the user's own temporary folder: left alone.
    want = set()
    for key, (folder, how) in where.items():
        if not (key == "temp" and (guard or temp)):
            want |= taken(before, folder, how)
    assert sorted(r.diff.removed, key=str.lower) == sorted(want, key=str.lower), r.diff.report()
    # expected divergence (Wine): its cmd pipes through a file in %temp% named
    # unquoted, so with a blank in %temp% a pipe of the frame writes a file named
    # after the path's first word (C:\Scratch, C:\users\A); Windows has real pipes.
    user_temp = temp or TEMP.format(user=user)
    pipe_file = user_temp.split(" ")[0] if " " in user_temp else None
    assert [x for x in r.diff.added + r.diff.changed
            if not x.lower().startswith("c:\\duv") and x != pipe_file] == []
    for c in CANARIES:
        assert m.path(c.format(user=user)).read_bytes() == CANARY, c
    for key, (folder, _) in where.items():      # each folder there stays, if emptied
        if key not in missing + as_file:
            assert m.path(folder).is_dir(), folder
    # Every delete succeeded here: no ownership was taken (only a file or folder
    # that would not go otherwise is given to the Administrators group).
    assert r.calls("takeown") == []
    # The deletion log has one line for each file taken, in any step; a
    # folder moved whole into the quarantine has its record line instead.
    # (the task tool's deletions below the task-definition folder are its own)
    scheduler = taken(before, *where["scheduler"][:2]) - taken(before, where["scheduler"][0], "files")
    gone = {x.lower() for x in r.diff.removed}
    files = {x.lower() for x in r.diff.removed if before[x][0] == "file" and x not in scheduler}
    single = {x for x in files if x.rsplit("\\", 1)[0] not in gone}
    # (expected divergence, Wine: the files its pipes leave in %temp% are
    # deleted, and logged, with the rest)
    logged = [l[len("Deleted file - "):].lower() for l in r.text("C:\\DUV\\Cleaned.txt")
              if l and not PIPE_FILE.search(l)]
    assert sorted(set(logged)) == sorted(logged)
    # Each file is named by its real path: the task definitions of a 64-bit
    # Windows as C:\Windows\System32\Tasks, which the tool reads with the 32-bit
    # path translation off, not by the 32-bit interpreter's alias Sysnative.
    assert set(logged) - files == set() and single - set(logged) == set()
    log = r.log()
    assert log[0] == "Virelane Removal Tool Log"          # the logs were left alone
    i = log.index(HEADING)
    note = [f'The temp folder "{temp}" was not emptied: it is not the user\'s own temporary folder.'] if temp else []
    assert log[i - 1:i + 3 + len(note)] == ["", HEADING, "", *note, "Logging system information..."]
    assert (GUARD_WARNING in log) == guard


HOLDER = "C:\\windows\\simbench-holder.exe"


# A file held open (by a running program) cannot be moved: it stays where it
# is, everything next to it goes into the quarantine, and no ownership is
# taken (the tool opens with its backup and restore rights instead of the
# takeown /a the walk used). (step, the held file, a file next to it)
HELD = [
    ("startup", "sub\\held.lnk", "sub\\free.lnk"),
    ("history", "held.dat", "free.dat"),
    pytest.param("cache", "X1Y2\\held.dat", "Z3\\free.dat", marks=pytest.mark.xfail(
        strict=True, reason="expected divergence (Wine): Wine renames a folder that holds an open file; "
                            "Windows refuses, and the tool then moves the rest of the folder piece by "
                            "piece, leaving the held file where it is")),
]


@pytest.mark.parametrize("key, held, free", HELD)
def test_held_files_stay_and_the_rest_goes(key, held, free):
    m = new_machine("owner", Kind())
    folder = folders("root")[key][0]
    held, free = f"{folder}\\{held}", f"{folder}\\{free}"
    for f in (held, free):
        m.put(f, b"x")
    m.settings(timeout__max_wait=0)
    m.boot()
    m.start(HOLDER, held)
    m.wait_for(lambda: "simbench-holder" in m.journal_tools(), 60, "the holder to open its file")
    r = run(m, "/s", sections=FRAME + ("11",), boot=False)
    assert r.calls("takeown") == []
    assert not m.exists(free)
    assert m.exists(held)

"""One run at a time, the rights a run needs, and what a run leaves on the
user's desktop: the launcher with a probe script in place of the real one
(and, for the logs, the real opening and closing sections)."""
import pytest

from conftest import built
from machines import FRAME, TOOL, bench, new_machine, run
from simbench.machine import Diff, Kind
from test_exit_codes import duv_carrying
from test_launcher import check, lines

UNDER_WAY = "Another run of DUV is under way on this computer."
STOPPED = "DUV has stopped before changing anything."
RESTORE_UNDER_A_RUN = ("A run of DUV is under way on this computer: nothing was put back. Run Restore.bat again "
                       "when it has finished.")
CLOSE_NOTEPAD = "C:\\SimBench\\close-notepad"
TASKKILL = "C:\\windows\\system32\\taskkill.exe"


def probe_machine(name, kind=None):
    m = new_machine(name, kind)
    m.mkdir("C:\\probe")
    m.mkdir("C:\\Tools")
    m.install_launcher(built(bench().launcher(probe=True)), "C:\\Tools\\DUV.exe")
    # the probe's script waits in timeout until a test ends that
    m.settings(hold="timeout")
    m.put("C:\\probe\\pause")
    return m


def launcher_line(m, n):
    """A prompt that starts DUV.exe /s and records the whole exit code Windows gave."""
    m.put(f"C:\\probe\\launch{n}.bat",
          f"@C:\\Tools\\DUV.exe /s\r\n@>C:\\probe\\exit-{n}.txt echo %errorlevel%\r\n".encode())
    return "C:\\windows\\system32\\cmd.exe", "/c", f"C:\\probe\\launch{n}.bat"


def exit_code(m, n):
    return int(m.read(f"C:\\probe\\exit-{n}.txt").strip())


def first_run_paused(m):
    p = m.start(*launcher_line(m, 1), cwd="C:\\Tools")
    m.wait_for(lambda: "timeout" in m.journal_tools(), 120, "the first run's script to reach its pause")
    return p


def duv_entries(snapshot_diff):
    return [x for x in snapshot_diff.added + snapshot_diff.removed + snapshot_diff.changed
            if x.lower().startswith("c:\\duv")]


def a_second_run_changes_nothing(m):
    """Runs a second DUV.exe while the first holds the run: it says so, changes
    nothing (not C:\\DUV, not the script file) and ends with its own code."""
    script = m.path("C:\\DUV.bat").read_bytes()
    before = m.snapshot()
    r = m.run(*launcher_line(m, 2), cwd="C:\\Tools", timeout=120)
    out = lines(r.stdout)
    assert exit_code(m, 2) == 5, out
    assert out[out.index(STOPPED) + 1:] == [UNDER_WAY,
                                            "Wait until it has finished, then run DUV again if it is still needed."]
    assert duv_entries(Diff.of(before, m.snapshot())) == []
    assert m.path("C:\\DUV.bat").read_bytes() == script


def test_two_runs_started_together():
    """The second changes nothing and ends with 5, the restore tool puts
    nothing back; the first completes, its record whole (one run of the
    script, its end mark this run's)."""
    m = probe_machine("two-runs")
    first = first_run_paused(m)
    try:
        a_second_run_changes_nothing(m)
        # Nor does the restore tool put anything back under a run.
        r = m.run(TOOL, "restore", "/all", timeout=120)
        assert (r.returncode, lines(r.stdout)) == (1, [RESTORE_UNDER_A_RUN])
        m.run(TASKKILL, "/f", "/im", "timeout.exe", timeout=60)
        first.wait(timeout=120 * m.patience)
        assert exit_code(m, 1) == 0
        assert lines(m.read("C:\\probe\\runs.txt")) == ["ran with [/s] []"]
        assert not m.exists("C:\\DUV.bat") and not m.exists("C:\\DUV\\Finished.txt")
    finally:
        m.stop()


def test_a_run_whose_launcher_was_ended_still_holds_the_machine():
    """taskkill /f of DUV.exe while its script runs: a second run is still
    refused; once that script has ended, a run goes ahead, although a program
    the script started (Notepad here) runs on: it never held the run."""
    m = probe_machine("launcher-ended")
    m.path(CLOSE_NOTEPAD).unlink(missing_ok=True)
    m.put("C:\\probe\\start-child")
    first_run_paused(m)
    try:
        m.run(TASKKILL, "/f", "/im", "DUV.exe", timeout=60)
        m.wait_for(lambda: "DUV.exe" not in [n for n, _ in m.processes()], 60, "the first launcher to end")
        a_second_run_changes_nothing(m)
        m.run(TASKKILL, "/f", "/im", "timeout.exe", timeout=60)
        m.wait_for(lambda: not m.exists("C:\\DUV.bat"), 120, "the first run's script to end")
        m.wait_for(lambda: "cmd.exe" not in [n.lower() for n, _ in m.processes()], 60,
                   "the first run's interpreter to end")
        assert "notepad.exe" in [n.lower() for n, _ in m.processes()]
        m.path("C:\\probe\\pause").unlink()
        m.run(*launcher_line(m, 3), cwd="C:\\Tools", timeout=120)
        assert exit_code(m, 3) == 0
    finally:
        m.put(CLOSE_NOTEPAD)
        m.stop()


# --- decisions the bench cannot show, by table --------------------------------------------

@pytest.fixture(scope="module")
def machine():
    m = new_machine("one-run-checks")
    m.keep_up()          # one check after another, none left between them
    yield m
    m.stop()


# Administrator rights: a token whose Administrators group is enabled (an
# elevated administrator, SYSTEM) runs; a standard user's token, or an
# administrator's filtered one (UAC on, not elevated; the group there for
# denying only), has none. Expected divergence: the bench's account is an
# administrator and Wine elevates a program whose manifest asks for it, so a
# run without rights cannot be made here; the complete runs show the other side.
@pytest.mark.parametrize("facts, decision", [("admin", "run"), ("none", "refuse")])
def test_a_run_needs_administrator_rights(machine, facts, decision):
    assert check(machine, "rights", facts) == decision


# An object of the run's name that is there already: a run's only when it is
# owned by Administrators or SYSTEM (a standard user cannot make a section in
# the global namespace from a desktop session, nor give one that owner).
@pytest.mark.parametrize("opened, owner, judged", [
    ("opened", "admin-owner", "under-way"),
    ("opened", "other-owner", "someone-else"),       # a user's, made in session 0
    ("unopened", "admin-owner", "someone-else"),     # another kind of object, or one that keeps us out
    ("unopened", "other-owner", "someone-else"),
])
def test_what_a_run_makes_of_its_name_taken(machine, opened, owner, judged):
    assert check(machine, "found", opened, owner) == judged


# How an interactive run's logs are shown: in Notepad as the desktop's own
# user, with the tokens the desktop's return uses, in the same order; never
# with the run's own. None left (or zero-touch, or session 0): not shown.
@pytest.mark.parametrize("facts, plan", [
    ("desktop shell-token same-user linked logon-service interactive",
     "show shell-token/logon-service linked-token/logon-service linked-token/as-user"),
    ("desktop runs shell-token same-user linked logon-service interactive",     # the shell back already
     "show shell-token/logon-service linked-token/logon-service linked-token/as-user"),
    ("desktop shell-token linked logon-service interactive", "show shell-token/logon-service"),
    ("desktop shell-token session-token assign-primary interactive",
     "show shell-token/as-user session-token/as-user"),
    ("desktop same-user logon-service interactive", "show"),        # UAC off: nothing but the run's own
    ("desktop shell-token linked interactive", "show"),              # another account, no Secondary Logon
    ("desktop shell-token same-user linked logon-service", "leave"),        # zero-touch
    ("shell-token same-user linked logon-service assign-primary interactive", "leave"),   # session 0
])
def test_how_the_logs_are_shown(machine, facts, plan):
    assert check(machine, "logs", *facts.split()) == plan


def test_the_private_folder_is_for_administrators_and_the_system_only(machine):
    """Its descriptor as Windows reads it: owned by Administrators, nothing
    inherited, read by Administrators and SYSTEM and nobody else."""
    assert check(machine, "private") == "owner=S-1-5-32-544 protected=yes readers=S-1-5-32-544 S-1-5-18"


# --- the logs of an interactive run, on the bench ----------------------------------------------

def test_the_launcher_shows_the_logs_after_the_script(tmp_path):
    """The script leaves them to the launcher, which opens the main log once the
    script has ended, waits until it is closed, then opens the deletion log."""
    m = new_machine("logs-shown", Kind(shell=True))

    def close_the_first(m, seen):
        m.wait_for(lambda: any("DUV.txt" in c for t, c in m.journal() if t == "notepad"), 300, "the main log")
        seen["open"] = [c for t, c in m.journal() if t == "notepad"]
        m.put(CLOSE_NOTEPAD)

    r = run(m, "/5", launcher=True, exe=duv_carrying(FRAME, tmp_path), during=close_the_first,
            settings={"notepad__close_after": 600}, settle=(("notepad", "Cleaned.txt"),))
    assert r.returncode == 0, r.stdout[-2000:]
    # while the main log was open, nothing else was
    assert [c.split()[-1] for c in r.observed["open"]] == ["C:\\DUV\\DUV.txt"]
    tools = [t for t, _ in r.journal]
    notepads = [c.split()[-1] for t, c in r.journal if t == "notepad"]
    assert notepads == ["C:\\DUV\\DUV.txt", "C:\\DUV\\Cleaned.txt"]
    # after the script's last step that leaves a trace (the system report's tools)
    last_of_script = max(i for i, t in enumerate(tools) if t not in ("notepad", "explorer"))
    assert min(i for i, t in enumerate(tools) if t == "notepad") > last_of_script
    assert r.log()[-2:] == ["--End of File--", ""]

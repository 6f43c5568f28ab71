"""The suite's own guard: a machine ends with the test or fixture that made
it, and a test that leaves a machine's processes running fails, named. Shown
on a small suite of its own, whose machines' programs are host processes
carrying a machine's prefix (as Wine's programs do), so no Wine is needed."""
import os
import subprocess
import sys

from conftest import ROOT
from simbench.machine import running_machines

SUITE = '''
import os, subprocess, time, uuid
import pytest
import leftovers
from simbench.machine import Machine

def machine(name, pid=None):
    """A machine folder whose one program runs (a host process with its prefix)."""
    root = leftovers.machines_dir() / f"{name}-{pid or os.getpid()}-{uuid.uuid4().hex[:6]}"
    (root / "prefix").mkdir(parents=True)
    p = subprocess.Popen(["sleep", "600"], env={"WINEPREFIX": str(root / "prefix")}, start_new_session=True)
    # asleep, as a program that waits is: on a busy host a process just
    # started is still running its start when the guard looks
    for _ in range(600):
        if open(f"/proc/{p.pid}/stat").read().rsplit(")", 1)[1].split()[0] == "S":
            break
        time.sleep(0.05)
    return Machine(root)

def running(m):
    return bool(m._host_pids())

@pytest.fixture(scope="module")
def shared():
    return leftovers.adopt(machine("shared"))

@pytest.fixture(params=[1, 2])
def each(request):
    return leftovers.adopt(machine(f"each{request.param}"))

def test_a_modules_machine_runs_through_its_tests(shared):
    assert running(shared)

def test_it_still_runs_for_the_next(shared, each):
    assert running(shared) and running(each)

def test_a_failed_tests_machine_is_stopped_too():
    leftovers.adopt(machine("failed"))
    assert False, "failed on purpose"

def test_a_machine_made_past_the_bench_and_left_running():
    machine("unowned")

def test_after_them_only_the_modules_machine_runs(shared):
    # each test's stopped at its end, passed or failed; the earlier run's at the start
    from simbench.machine import running_machines
    assert [p.parent.name.split("-")[0] for p in running_machines(leftovers.machines_dir())] == ["shared"]
'''


def test_machines_end_with_their_owners_and_a_test_that_leaves_one_is_named(tmp_path):
    machines = tmp_path / "machines"
    (tmp_path / "test_suite.py").write_text(SUITE)
    # a machine of an earlier run whose process is gone (no such process id)
    pid_max = int(open("/proc/sys/kernel/pid_max").read())
    orphan = machines / f"orphan-{pid_max + 1}-abcdef" / "prefix"
    orphan.mkdir(parents=True)
    subprocess.Popen(["sleep", "600"], env={"WINEPREFIX": str(orphan)}, start_new_session=True)
    env = {**os.environ, "SIMBENCH_MACHINES": str(machines),
           "PYTHONPATH": os.pathsep.join(str(ROOT / d) for d in ("tests", "bench", "tools"))}
    try:
        r = subprocess.run([sys.executable, "-m", "pytest", "-p", "no:cacheprovider", "-p", "no:xdist",
                            "-p", "leftovers", "-q", "-rfE", str(tmp_path / "test_suite.py")],
                           cwd=tmp_path, env=env, capture_output=True, text=True, timeout=300)
        out = r.stdout
        # passed and failed tests alike: their machines stopped, no other error
        assert out.splitlines()[-1].startswith("1 failed, 5 passed, 1 error in "), out
        errors = [line for line in out.splitlines() if line.startswith("ERROR ")]
        assert errors == ["ERROR test_suite.py::test_a_machine_made_past_the_bench_and_left_running"], out
        said = out[out.index("ERROR at teardown of"):out.index("= FAILURES =")].splitlines()[1:3]
        assert said[0] == ("test_suite.py::test_a_machine_made_past_the_bench_and_left_running left machines' "
                           "processes running (each test or fixture must stop the machines it starts):"), out
        assert said[1].startswith("  unowned-") and said[1].endswith(": sleep [S, 0 s CPU] (ended now)"), out
        # nothing of the suite's machines, nor of the earlier run's, still runs
        assert running_machines(machines) == {}
    finally:
        for prefix, pids in running_machines(machines).items():
            for pid in pids:
                os.kill(pid, 9)

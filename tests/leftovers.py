"""Machines end with whatever made them (a pytest plugin; conftest registers it).

Every machine `new_machine` makes belongs to the test, or the fixture, that
was being run or set up when it was made, and is stopped when that ends,
passed or failed: a test's at the end of its teardown, a fixture's when pytest
finalizes it (a module's fixture after the module's last test). A failed
test keeps its machine's files for inspection, not its processes.

After each test, any process still running of this process's machines that
belongs to no live fixture (a machine made some other way and left up, a
program that outlived its machine's stop) fails the test's teardown, naming
the test and the programs, and is ended by its machine's prefix. At the end
of the suite every machine of this process is stopped once more; the
controlling process (or the only one, without workers) also stops, at the
start and the end of the suite, the machines of processes that no longer run:
a worker that died, an earlier run that was cut short.

A machine's folder is named NAME-PID-XXXXXX, PID being the process that made
it: each pytest-xdist worker answers for its own machines only.
"""
from __future__ import annotations

import os
import re
import threading
from pathlib import Path

import pytest

from simbench.machine import Machine, running_machines, stop_prefix

ROOT = Path(__file__).resolve().parents[1]


def machines_dir() -> Path:
    """Where the tests' machines are made (conftest's build folder, or SIMBENCH_MACHINES)."""
    build = Path(os.environ.get("DUV_BUILD_DIR", ROOT / "build"))
    d = Path(os.environ.get("SIMBENCH_MACHINES", build / "machines"))
    d.mkdir(parents=True, exist_ok=True)
    return d


def machine_name(name: str, token: str) -> str:
    """The folder name of a machine this process makes."""
    return f"{name}-{os.getpid()}-{token}"


_MAKER = re.compile(r"-(\d+)-[0-9a-f]{6}$")


def maker(prefix: Path) -> int | None:
    """The process that made the machine of `prefix`, from its folder's name."""
    found = _MAKER.search(Path(prefix).parent.name)
    return int(found.group(1)) if found else None


class Owner:
    """A test or fixture, and the machines made while it ran."""

    def __init__(self, label: str):
        self.label = label
        self.machines: list[Machine] = []

    def stop(self) -> list[str]:
        """Stop each machine; what still ran after, one line a machine."""
        left = []
        for m in self.machines:
            still = m.stop()
            if still:
                left.append(f"{m.root.name}, made by {self.label}: still running after it was stopped: "
                            + "; ".join(still))
        self.machines.clear()
        return left


SESSION = Owner("no test (made outside any test or fixture)")
_setting_up: list[Owner] = []          # fixtures being set up, the innermost last
_fixtures: dict = {}                   # FixtureDef -> Owner, until pytest finalizes it
_state: dict = {"item": None, "test": None}
_ended: list[Owner] = []               # owners whose scope ended, not yet stopped
_FINDINGS = pytest.StashKey[list]()


def adopt(m: Machine) -> Machine:
    """Give the machine to the fixture being set up, else to the test being run.
    A machine made in a thread of its own (a job several tests share, run in
    the background across tests) is the session's, stopped at its end; the job
    stops it when done."""
    if threading.current_thread() is not threading.main_thread():
        owner = SESSION
    else:
        owner = _setting_up[-1] if _setting_up else _state["test"] or SESSION
    owner.machines.append(m)
    return m


def _live() -> set[Path]:
    owners = [*_setting_up, *_fixtures.values(), SESSION] + ([_state["test"]] if _state["test"] else [])
    return {m.prefix for o in owners for m in o.machines}


def _ours(prefix: Path, also_orphans: bool = False) -> bool:
    pid = maker(prefix)
    if pid is None:
        return False
    if pid == os.getpid():
        return True
    if not also_orphans:
        return False
    try:
        os.kill(pid, 0)
        return False
    except ProcessLookupError:
        return True
    except OSError:
        return False


def sweep(also_orphans: bool = False, keep: set | None = None) -> list[str]:
    """Stop, by its prefix, every machine of this process (and of processes that
    no longer run) that still has processes, except those in `keep`; one line
    for each: the machine and the programs it ran."""
    found = []
    for prefix, pids in sorted(running_machines(machines_dir()).items()):
        if prefix in (keep or ()) or not _ours(prefix, also_orphans):
            continue
        programs = Machine(prefix.parent).host_processes()
        left = stop_prefix(prefix)
        found.append(f"{prefix.parent.name}: " + "; ".join(programs or [f"process {p}" for p in pids])
                     + (f" (still running after it was stopped: {left})" if left else ""))
    return found


def stop_all() -> list[str]:
    """Stop every machine this process made, then any of its machines left up."""
    left = []
    for owner in [*_fixtures.values(), *([_state["test"]] if _state["test"] else []), SESSION]:
        left += owner.stop()
    _fixtures.clear()
    return left + sweep()


# --- the hooks --------------------------------------------------------------------------

@pytest.hookimpl(hookwrapper=True)
def pytest_fixture_setup(fixturedef, request):
    item = _state["item"]
    owner = Owner(f"fixture '{fixturedef.argname}' ({fixturedef.scope} scope, set up for "
                  f"{item.nodeid if item else request.node.nodeid})")
    _setting_up.append(owner)
    try:
        yield
    finally:
        _setting_up.remove(owner)
        if owner.machines:
            _fixtures[fixturedef] = owner


def pytest_fixture_post_finalizer(fixturedef, request):
    owner = _fixtures.pop(fixturedef, None)
    if owner:
        _ended.append(owner)


def _close(item) -> None:
    """Stop the machines whose owners ended; then look for anything of this
    process's machines still running that no live owner holds."""
    findings = item.stash.setdefault(_FINDINGS, [])
    while _ended:
        findings += _ended.pop(0).stop()
    findings += [f"{line} (ended now)" for line in sweep(keep=_live())]


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_protocol(item, nextitem):
    _state["item"] = item
    _state["test"] = Owner(f"the test {item.nodeid}")
    try:
        yield
    finally:
        _state["item"] = _state["test"] = None


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_setup(item):
    yield
    _close(item)          # a parametrized fixture's earlier instance ends as its next one is set up


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_teardown(item, nextitem):
    yield
    if _state["test"]:
        _ended.append(_state["test"])
        _state["test"] = None
    _close(item)


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    if call.when != "teardown":
        return
    findings = item.stash.get(_FINDINGS, [])
    if not findings:
        return
    report = outcome.get_result()
    text = (f"{item.nodeid} left machines' processes running (each test or fixture must "
            "stop the machines it starts):\n" + "\n".join(f"  {f}" for f in findings))
    if report.passed:
        report.outcome = "failed"
        report.longrepr = text
    else:
        report.sections.append(("machines left running", text))


def _controller(session) -> bool:
    return not hasattr(session.config, "workerinput")


def pytest_sessionstart(session):
    if _controller(session):
        sweep(also_orphans=True)


def pytest_sessionfinish(session):
    stop_all()
    if _controller(session):
        sweep(also_orphans=True)

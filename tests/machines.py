"""Shared helpers for the tests that run on simulated machines."""
from __future__ import annotations

import os
import threading
import time
import uuid
from dataclasses import dataclass, field
from pathlib import Path

import pytest

from conftest import BUILD, ROOT
from duvscript.assemble import assemble_lines
from duvscript.model import expand, load, read_lines
from simbench.bench import Bench
from simbench.machine import Diff, Kind, Machine

_bench = None


def bench() -> Bench:
    global _bench
    if _bench is None:
        _bench = Bench(BUILD)
        if not (_bench.standins / "tasklist.exe").exists():
            pytest.fail("the bench build is missing: run ./dev build")
    return _bench


def machines_dir() -> Path:
    d = Path(os.environ.get("SIMBENCH_MACHINES", BUILD / "machines"))
    d.mkdir(parents=True, exist_ok=True)
    return d


def new_machine(name: str, kind: Kind | None = None, seed=None) -> Machine:
    """A fresh machine; kept after the test for inspection, replaced next time."""
    root = machines_dir() / f"{name}-{os.getpid()}-{uuid.uuid4().hex[:6]}"
    return bench().machine(root, kind, seed)


# --- runs ----------------------------------------------------------------------------

# The sections that open and close a run: enough to observe the frame quickly.
FRAME = ("01", "02", "03", "04", "05", "06", "07", "22", "23")
TASKMGR_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System"


def script(sections=FRAME, replace=None) -> bytes:
    """The cleaning script made of the given sections only (all when None).
    `replace` maps a section number to a file whose text stands in its place."""
    src = load(ROOT / "script")
    if sections is not None:
        src.sections = [s for s in src.sections if s[0].name[:2] in sections]
    for no, path in (replace or {}).items():
        src.sections = [(path, read_lines(path)) if p.name[:2] == no else (p, lines) for p, lines in src.sections]
    return assemble_lines(expand(src))


@dataclass
class Run:
    machine: Machine
    stdout: str
    returncode: int | None
    journal: list
    diff: Diff
    taskmgr: str | None                   # DisableTaskMgr after the run
    processes: list = field(default_factory=list)
    observed: dict = field(default_factory=dict)   # what a test looked at during the run

    def log(self) -> list[str]:
        return self.text("C:\\DUV\\DUV.txt")

    def report(self) -> list[str]:
        return self.text("C:\\DUV\\info.txt")

    def text(self, win: str) -> list[str]:
        if not self.machine.exists(win):
            return []
        return self.machine.read(win).replace("\r\n", "\n").split("\n")

    def calls(self, tool: str) -> list[str]:
        return [c.strip() for t, c in self.journal if t == tool]

    def images(self) -> list[str]:
        return [name.lower() for name, _ in self.processes]


def run(m: Machine, arg: str = "/s", *, launcher: bool | str = False, sections=FRAME, env=None,
        settings=None, during=None, boot: bool = True, settle=(), timeout: float = 900,
        replace=None) -> Run:
    """Boot the machine, run the script (or DUV.exe) as the launcher would, observe.

    `launcher` may be the C: path to install DUV.exe as (another file name, say).

    `during(machine, observed)` runs alongside the script, for a test that looks
    at the machine while the run waits (Notepad, for one). `settle` names tools
    that programs started at the end of the run must have recorded before the
    machine is examined."""
    opts = {"timeout__max_wait": 0, "notepad__close_after": 120}
    opts.update(settings or {})
    m.settings(**opts)
    if boot:
        m.boot()
    before = m.snapshot()
    if launcher:
        win = m.install_launcher(bench().launcher(), launcher if isinstance(launcher, str) else None)
        before = m.snapshot()
        argv, cwd = [win] + ([arg] if arg else []), win.rsplit("\\", 1)[0]
    else:
        m.put("C:\\DUV.bat", script(sections, replace))
        argv, cwd = ["C:\\windows\\system32\\cmd.exe", "/c", "C:\\DUV.bat", arg], "C:\\"
    observed: dict = {}
    watcher = None
    if during:
        watcher = threading.Thread(target=during, args=(m, observed), daemon=True)
        watcher.start()
    try:
        r = m.run(*argv, env=env, cwd=cwd, timeout=timeout)
    finally:
        m.put("C:\\SimBench\\close-notepad")
    if watcher:
        watcher.join(timeout=60)
    for tool in settle:
        m.wait_for(lambda: tool in m.journal_tools()[-10:], 60, f"{tool} to start")
    time.sleep(0.3)          # let what the script started with `start` record itself
    journal = m.journal()
    taskmgr = m.reg_query(TASKMGR_KEY, "DisableTaskMgr")
    procs = m.processes()
    m.stop()
    after = m.snapshot()
    return Run(m, r.stdout, r.returncode, journal, Diff.of(before, after), taskmgr, procs, observed)


def root_entries(diff: Diff, kind: str = "added") -> list[str]:
    """Entries that appeared in (or vanished from) the root folder of C:."""
    return [x for x in getattr(diff, kind) if x.count("\\") == 1]

"""Shared helpers for the tests that run on simulated machines."""
from __future__ import annotations

import re
import os
import shutil
import threading
import time
import uuid
from dataclasses import dataclass, field, replace
from pathlib import Path

import pytest

from conftest import BUILD, LANE, ROOT
from leftovers import adopt, machine_name, machines_dir
from duvscript.assemble import assemble_lines
from duvscript.model import expand, load, read_lines
from simbench.bench import Bench
from simbench.machine import Diff, Kind, Machine

_bench = None


def bench() -> Bench:
    global _bench
    if _bench is None:
        _bench = Bench(BUILD)
        if not all((d / "tasklist.exe").exists() for d in _bench.standins.values()):
            pytest.fail("the bench build is missing: run ./dev build")
    return _bench


def new_machine(name: str, kind: Kind | None = None, seed=None, lane: str = "64") -> Machine:
    """A fresh machine; kept after the test for inspection, replaced next time.

    `lane` "32": the script runs in the 32-bit interpreter that the shipping
    DUV.exe starts (SysWOW64, Sysnative, the registry's 32-bit view, the
    shipping launcher), where the host runs 32-bit programs. A test asks for it
    when that view can change what it looks at: the redirected folders and
    registry, the 64-bit tools reached through Sysnative, the console code page,
    a complete run of the shipping DUV.exe. Lane "64": the same script text in a
    64-bit interpreter with the 32-bit view's variables imitated; everything
    else the script does is the same there, at a fraction of the cost where
    32-bit programs are emulated.

    The machine belongs to the test or fixture that makes it: its programs are
    ended when that ends, passed or failed (see leftovers.py)."""
    kind = replace(kind or Kind(), view="real" if lane == "32" else "imitated")
    root = machines_dir() / machine_name(name, uuid.uuid4().hex[:6])
    return adopt(bench().machine(root, kind, seed))


# --- runs ----------------------------------------------------------------------------

# The sections that open and close a run: enough to observe the frame quickly.
FRAME = ("01", "02", "03", "04", "05", "06", "07", "22", "23")
PIPE_FILE = re.compile(r"\\CMD[0-9a-f]{1,8}\.tmp$", re.I)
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
    pipe_files: list = field(default_factory=list)  # files the interpreter's pipes left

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

    def args(self, tool: str) -> list[str]:
        """The arguments of each call of tool (its command line without the program)."""
        return [split_program(c)[1] for c in self.calls(tool)]

    def programs(self, tool: str) -> list[str]:
        """The program, as called (in lower case), of each call of tool."""
        return [split_program(c)[0].lower() for c in self.calls(tool)]

    def images(self) -> list[str]:
        return [name.lower() for name, _ in self.processes]


def split_program(cmdline: str) -> tuple[str, str]:
    """(program, arguments) of a command line as the journal records it."""
    s = cmdline.strip()
    if s.startswith('"'):
        end = s.find('"', 1)
        end = len(s) if end < 0 else end
        return s[1:end], s[end + 1:].strip()
    prog, _, rest = s.partition(" ")
    return prog, rest.strip()


# Where the script finds the programs of Windows (SystemRoot is C:\windows in
# the machine), in lower case as Run.programs gives them.
SYSTEM32 = "c:\\windows\\system32\\"
SHELL = "c:\\windows\\explorer.exe"
# The bench's starter, and where it writes the whole exit code of what it started.
STARTER = "C:\\SimBench\\starter.exe"
NO_CHANGES = "C:\\SimBench\\no-changes.txt"
EXIT_CODE = "C:\\SimBench\\exit-code.txt"
# Where the launcher writes the tool it carries.
TOOL = "C:\\DUV\\Private\\DUVTool.exe"
# The quarantine: one folder per run.
QUARANTINE = "C:\\DUV\\Quarantine"


def run(m: Machine, arg: str = "/s", *, launcher: bool | str = False, sections=FRAME, env=None,
        settings=None, during=None, boot: bool = True, settle=(), timeout: float = 900,
        exe: Path | None = None, edit=None, replace=None, whole_exit_code: bool = False) -> Run:
    """Boot the machine, run the script (or DUV.exe) as the launcher would, observe.

    `launcher` may be the C: path to install DUV.exe as (another file name, say);
    `exe` another build of it than the one users get.

    `edit(text)` changes the partial script's bytes before the run (a variable
    set at its top, say, for a case the machine cannot be made to show).

    `during(machine, observed)` runs alongside the script, for a test that looks
    at the machine while the run waits (Notepad, for one). `settle` names tools
    (or (tool, text) pairs: a call of the tool whose command line holds text)
    that programs started at the end of the run must have recorded before the
    machine is examined; a program started with `start` records itself when the
    host gets to it, however slow the host is.

    `whole_exit_code`: the launcher is started through the bench's starter,
    which records its exit code as Windows gives it; the host sees only the
    code modulo 256 (3010 arrives as 194)."""
    if m.real_32bit_view:
        LANE["32"] = True
    opts = {"timeout__max_wait": 0, "notepad__close_after": 120}
    opts.update(settings or {})
    m.settings(**opts)
    if boot:
        m.boot()
    before = m.snapshot()
    if launcher:
        win = m.install_launcher(exe or bench().launcher(machine=m), launcher if isinstance(launcher, str) else None)
        before = m.snapshot()
        argv, cwd = [win] + ([arg] if arg else []), win.rsplit("\\", 1)[0]
        if whole_exit_code:
            bits = 32 if m.template["wow64"] or m.template["arch"] == "win32" else 64
            m.put(STARTER, bench().standins[bits].joinpath("starter.exe").read_bytes())
            m.put(NO_CHANGES)
            m.path(EXIT_CODE).unlink(missing_ok=True)
            argv = [STARTER, NO_CHANGES] + argv
            before = m.snapshot()
    else:
        # The launcher's part: the working folder, made anew (a file there stays).
        work = m.path("C:\\DUV")
        if work.is_dir() and not work.is_symlink():
            shutil.rmtree(work)
        if not work.exists():
            work.mkdir()
        # ... its private folder with the carried tool, which it names to the script.
        m.put(TOOL, bench().tool(machine=m).read_bytes())
        # ... and the run's folder in its quarantine, by the run's name.
        env = {"_DuvTool": TOOL, "_DuvQuarantine": f"{QUARANTINE}\\{os.getpid()}-{time.time_ns()}", **(env or {})}
        data = script(sections, replace)
        m.put("C:\\DUV.bat", edit(data) if edit else data)
        argv, cwd = [m.cmd, "/c", "C:\\DUV.bat", arg], "C:\\"
    first = len(m.journal())             # what the run records comes after this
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
        watcher.join(timeout=timeout)      # the hook's own waits bound it
    for want in settle:
        tool, text = want if isinstance(want, tuple) else (want, "")
        m.wait_for(lambda: any(t == tool and text.lower() in c.lower() for t, c in m.journal()[first:]), 60,
                   f"{tool} {text} to start".replace("  ", " "))
    time.sleep(0.3)          # let what the script started with `start` record itself
    journal = m.journal()
    taskmgr = m.reg_query(TASKMGR_KEY, "DisableTaskMgr")
    procs = m.processes()
    m.stop()
    after = m.snapshot()
    diff = Diff.of(before, after)
    # Expected divergence (Wine 10's cmd): a pipe goes through a file CMDxxxx.tmp in
    # %TEMP%, which stays; Windows pipes leave nothing. Kept apart, never hidden:
    # test_bench_view holds the divergence itself.
    pipes = [x for x in diff.added if PIPE_FILE.search(x)]
    diff.added = [x for x in diff.added if x not in pipes]
    code = r.returncode
    if launcher and whole_exit_code:
        diff.added = [x for x in diff.added if x.lower() != EXIT_CODE.lower()]
        diff.changed = [x for x in diff.changed if x.lower() != EXIT_CODE.lower()]
        code = int(m.read(EXIT_CODE).strip()) if m.exists(EXIT_CODE) else None
    return Run(m, r.stdout, code, journal, diff, taskmgr, procs, observed, pipes)


def root_entries(diff: Diff, kind: str = "added") -> list[str]:
    """Entries that appeared in (or vanished from) the root folder of C:."""
    return [x for x in getattr(diff, kind) if x.count("\\") == 1]


def best_time(m: Machine, win: str, repeats: int) -> float:
    """The best wall time of `repeats` runs of the batch file `win` in the
    interpreter the script runs in (benchmarks only)."""
    times = []
    for _ in range(repeats):
        t0 = time.monotonic()
        m.run(m.cmd, "/c", win, timeout=900)
        times.append(time.monotonic() - t0)
    return min(times)

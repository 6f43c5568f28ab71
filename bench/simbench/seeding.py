"""Seeding a machine with what runs on it and with its user's settings: programs
running under chosen image names, services known to the service manager, and
values of the user's registry environment.

Programs and services are started in the machine, so these helpers are called
on a machine that may already be up; registry values are written into the
stopped machine's files, so set_environment comes before anything is started.
"""
from __future__ import annotations

from collections import Counter
from pathlib import PureWindowsPath

from . import reg
from .machine import Machine

SLEEPER = "C:\\windows\\simbench-sleeper.exe"

# Wine's own service programs: each one runs under the service manager for any
# service name it is registered with, and stops when asked. A service of the
# machine that must really run gets one of these as its program.
SERVICE_PROGRAMS = ("C:\\windows\\system32\\wuauserv.exe", "C:\\windows\\system32\\termsv.exe",
                    "C:\\windows\\system32\\winmgmt.exe")


def journal_name(win_path: str) -> str:
    """The name a copy of a stand-in writes to the journal: its base name in
    lower case, without the extension."""
    return PureWindowsPath(win_path).stem.lower()


def start_programs(m: Machine, *paths: str, timeout: float = 60) -> None:
    """Copy the sleeper to each C: path (over any file there) and start it;
    return once every copy runs (has written its journal line). The same path
    may stand twice: it is then started twice."""
    sleeper = m.path(SLEEPER).read_bytes()
    before = Counter(m.journal_tools())
    for p in dict.fromkeys(paths):
        m.put(p, sleeper)
    for p in paths:
        m.start(p, cwd=str(PureWindowsPath(p).parent))
    want = Counter(journal_name(p) for p in paths)

    def started():
        now = Counter(m.journal_tools())
        return all(now[name] - before[name] >= n for name, n in want.items())
    m.wait_for(started, timeout, f"{', '.join(paths)} to start")


def _batch(m: Machine, lines: list[str], timeout: float = 120) -> str:
    """Run lines as a batch file in the machine (never as a command line:
    Wine would hand the quotes on to cmd escaped); its console output."""
    m.put("C:\\SimBench\\seed.bat", "\r\n".join(["@echo off", *lines, ""]))
    r = m.run("C:\\windows\\system32\\cmd.exe", "/c", "C:\\SimBench\\seed.bat", timeout=timeout)
    m.path("C:\\SimBench\\seed.bat").unlink()
    return r.stdout


def add_services(m: Machine, services: dict, depends: dict | None = None) -> None:
    """Register services with the machine's service manager: {name: (program,
    running)}. A service to run gets its program started through the manager
    (one of SERVICE_PROGRAMS); one that is not to run may name any file, even
    one that is not there. `depends` maps a service to the one it depends on."""
    lines = []
    for name, (program, _) in services.items():
        after = f' depend= "{depends[name]}"' if depends and name in depends else ""
        lines.append(f'sc create "{name}" binPath= "{program}"{after}')
    for name, (_, running) in services.items():
        if running:
            lines.append(f'net start "{name}"')
    _batch(m, lines)
    missing = [n for n, state in service_states(m, *services).items() if state is None]
    if missing:
        raise RuntimeError(f"the service manager did not take {missing}")


def service_states(m: Machine, *names: str) -> dict:
    """{name: "RUNNING", "STOPPED", ... or None when the manager does not know it}."""
    out = _batch(m, [line for n in names for line in (f"echo ==== {n}", f'sc query "{n}"')])
    states = dict.fromkeys(names)
    current = None
    for line in out.splitlines():
        if line.startswith("==== "):
            current = line[5:].rstrip()
        elif current is not None and line.strip().startswith("STATE"):
            states[current] = line.split()[-1]
    return states


def set_environment(m: Machine, **values: str) -> None:
    """Values of the running user's registry environment (TEMP, TMP, ...), as
    Windows keeps them. Wine takes TEMP and TMP from here, not from the
    environment a program is started with, and reads them when the machine
    starts: call this before the first start, or after stop(). (The profile's
    own folders, USERPROFILE and LOCALAPPDATA, follow the running user: Kind.user.)"""
    reg.append(m.prefix / "user.reg", "Environment", values)

"""Seeding a machine with what runs on it and with its user's settings: programs
running under chosen image names, services known to the service manager, and
values of the user's registry environment.

Programs and services are started in the machine, so these helpers are called
on a machine that may already be up; registry values are written into the
stopped machine's files, so set_environment comes before anything is started.
"""
from __future__ import annotations

import os
import shutil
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
    may stand twice: it is then started twice. A start the host lost (a busy
    host now and then drops one) is made again, twice at most."""
    sleeper = m.path(SLEEPER).read_bytes()
    before = Counter(m.journal_tools())
    for p in dict.fromkeys(paths):
        m.put(p, sleeper)
    want = Counter(journal_name(p) for p in paths)

    def short() -> Counter:
        now = Counter(m.journal_tools())
        return Counter({name: n - (now[name] - before[name]) for name, n in want.items()
                        if now[name] - before[name] < n})

    todo = list(paths)
    for attempt in range(3):
        for p in todo:
            m.start(p, cwd=str(PureWindowsPath(p).parent))
        try:
            m.wait_for(lambda: not short(), timeout, f"{', '.join(todo)} to start")
            return
        except TimeoutError:
            if attempt == 2:
                raise
            missing = short()
            todo = [p for p in dict.fromkeys(paths) for _ in range(missing[journal_name(p)])]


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


SERVICES_KEY = "HKLM\\SYSTEM\\CurrentControlSet\\Services"


def register_services(m: Machine, services: dict) -> None:
    """Services the service manager knows from the machine's next start, written
    into the stopped machine's registry: {name: start type} with 2 (auto),
    3 (demand) or 4 (disabled), or (2, 1) for delayed auto. None of them runs;
    their program is the system's shared service host. A service the machine
    already has (one of Wine's) only gets the start type."""
    text = (m.prefix / "system.reg").read_text(encoding="utf-8", errors="replace").lower()
    for name, start in services.items():
        start, delayed = start if isinstance(start, tuple) else (start, 0)
        key = f"System\\CurrentControlSet\\Services\\{name}"
        values = {"Start": start}
        if "[" + key.replace("\\", "\\\\").lower() + "]" not in text:
            values.update({"DisplayName": name, "ErrorControl": 1, "ObjectName": "LocalSystem", "Type": 0x10,
                           "ImagePath": "C:\\windows\\system32\\svchost.exe -k netsvcs"})
        if delayed:
            values["DelayedAutostart"] = delayed
        reg.append(m.prefix / "system.reg", key, values)


def start_types(m: Machine) -> dict:
    """{service name: (Start, DelayedAutostart or None)} of every service in the
    machine's registry, read with one query in the running machine."""
    r = m.run("C:\\windows\\system32\\reg.exe", "query", SERVICES_KEY, "/s", timeout=120)
    out: dict = {}
    current = None
    prefix = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\"
    for line in r.stdout.splitlines():
        if line.startswith("HKEY_"):
            rest = line[len(prefix):] if line.lower().startswith(prefix.lower()) else None
            current = rest if rest and "\\" not in rest else None
            if current:
                out.setdefault(current, [None, None])
        elif current:
            parts = line.split()
            if len(parts) == 3 and parts[1] == "REG_DWORD" and parts[0] in ("Start", "DelayedAutostart"):
                out[current][parts[0] == "DelayedAutostart"] = int(parts[2], 16)
    return {k: tuple(v) for k, v in out.items()}


HOLDER = "C:\\windows\\simbench-holder.exe"


def hold_files(m: Machine, *paths: str, timeout: float = 60) -> None:
    """Keep files of the machine open, with no sharing, in a program that runs
    until the machine stops (as a browser holds its databases); return once
    they are held."""
    before = m.journal_tools().count("simbench-holder")
    m.start(HOLDER, *paths)
    m.wait_for(lambda: m.journal_tools().count("simbench-holder") > before, timeout,
               f"{', '.join(paths)} to be held")


def make_link(m: Machine, win: str, target: str) -> None:
    """Make the C: path `win` a link to the C: path `target`, as a user makes a
    junction in a folder they own. Wine shows it as a reparse point (attribute
    l). The link is relative, so it stays inside the drive (the bench refuses any
    other); whatever stands at `win` is replaced, and the folders above it are made."""
    link, dest = m.path(win), m.path(target)
    if link.is_symlink() or link.is_file():
        link.unlink()
    elif link.is_dir():
        shutil.rmtree(link)
    link.parent.mkdir(parents=True, exist_ok=True)
    link.symlink_to(os.path.relpath(dest, link.parent), target_is_directory=dest.is_dir())

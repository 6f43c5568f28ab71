"""How the bench calls Wine. A 64-bit machine is started through the 64-bit
loader, which hands 32-bit programs to the 32-bit one; a 32-bit machine through
the 32-bit loader. The 32-bit loader needs a host that runs 32-bit programs
(natively, or through qemu-user-static registered by `./dev setup`)."""
from __future__ import annotations

import functools
import os
import re
import shutil
import subprocess
from pathlib import Path

WINE = Path(os.environ.get("SIMBENCH_WINE", "/usr/lib/wine/wine64"))
WINESERVER = Path(os.environ.get("SIMBENCH_WINESERVER", "/usr/lib/wine/wineserver"))
WINE32 = Path(os.environ.get("SIMBENCH_WINE32", "/usr/lib/wine/wine"))


def loader(arch: str) -> Path:
    return WINE32 if arch == "win32" else WINE

# Built-in programs that our stand-ins replace; Wine must load ours instead.
# The shell is not among them: Wine runs its own explorer.exe for its desktop, and
# ours lives where Windows keeps the shell, C:\Windows\explorer.exe, where no
# override is needed.
STANDIN_OVERRIDES = ("timeout", "tasklist", "taskkill", "find", "powershell",
                     "bcdedit", "notepad", "takeown", "schtasks",
                     "sc", "net", "ipconfig", "netsh", "rundll32", "regsvr32", "wuauclt")

# Stand-ins that pass the requests they do not handle on to Wine's own program,
# which the template keeps as C:\windows\simbench-wine-<name>.exe.
PASS_ON = ("sc", "net", "ipconfig", "rundll32", "regsvr32")

_PORT = re.compile(r"^(com|lpt)[0-9]+$")


# By its full path: a test may give a machine's programs a PATH of its own.
TASKSET = shutil.which("taskset") or "/usr/bin/taskset"


def machine_cpu() -> int:
    """The one CPU a machine's Wine server and programs run on. Every call between
    a program and the Wine server wakes the other side; on two CPUs that is a
    cross-CPU wake-up each time, which a virtual machine makes dear (a complete
    run took 2.5 to 4 times as long unpinned). Test workers take different CPUs
    (pytest-xdist's gwN takes the Nth one allowed); SIMBENCH_CPU chooses one."""
    allowed = sorted(os.sched_getaffinity(0))
    chosen = os.environ.get("SIMBENCH_CPU")
    if chosen is not None and int(chosen) in allowed:
        return int(chosen)
    worker = re.fullmatch(r"gw(\d+)", os.environ.get("PYTEST_XDIST_WORKER", ""))
    return allowed[int(worker.group(1)) % len(allowed)] if worker else allowed[0]


def pinned(argv: list) -> list:
    """argv run on the machine's one CPU (a program a pinned process starts, the
    Wine server among them, stays on it)."""
    if os.environ.get("SIMBENCH_UNPINNED"):      # for a benchmark's side-by-side only
        return [str(a) for a in argv]
    return [TASKSET, "-c", str(machine_cpu()), *[str(a) for a in argv]]


class UnsafePrefix(RuntimeError):
    pass


def env_for(prefix: Path, extra: dict | None = None) -> dict:
    """A small, fixed environment: nothing of the developer's shell leaks into
    the simulated machine, and no display, menu builder or add-on installer."""
    env = {
        "PATH": "/usr/local/bin:/usr/bin:/bin",
        "HOME": str(prefix.parent),
        "LANG": "C.UTF-8",
        "WINEPREFIX": str(prefix),
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
    }
    if extra:
        env.update({k: v for k, v in extra.items() if v is not None})
    return env


def check_isolated(prefix: Path) -> None:
    """Refuse to run anything in a prefix that can reach the host's files. A
    link inside drive C: (a junction a user made, as a test prepares it) is
    allowed when it is relative and ends inside the drive; one that names a
    host path, or leads out of the drive by any way, is refused."""
    dos = prefix / "dosdevices"
    for entry in dos.iterdir() if dos.exists() else ():
        name = entry.name.lower()
        if name == "c:":
            if not entry.is_symlink() or os.readlink(entry) != "../drive_c":
                raise UnsafePrefix(f"{prefix}: c: must point at ../drive_c")
        elif _PORT.match(name) and entry.is_symlink() and os.readlink(entry).startswith("/dev/"):
            continue        # serial and printer ports that Wine maps on start: no files
        else:
            raise UnsafePrefix(f"{prefix}: device {entry.name} must not exist")
    drive = prefix / "drive_c"
    inside = os.path.realpath(drive)
    for root, dirs, files in os.walk(drive):
        for name in dirs + files:
            p = Path(root) / name
            if p.is_symlink():
                target = os.readlink(p)
                if os.path.isabs(target):
                    raise UnsafePrefix(f"{p} is a link to the host path {target}")
                real = os.path.realpath(p)
                if os.path.commonpath([inside, real]) != inside:
                    raise UnsafePrefix(f"{p} is a link out of drive C: ({real})")


def wineserver(prefix: Path, *args: str, timeout: float | None = None) -> bool:
    """Run the machine's Wine server with args; False when it still ran after
    `timeout` seconds (then it is told to end every program of the machine,
    waiting as long again at most)."""
    try:
        subprocess.run(pinned([WINESERVER, *args]), env=env_for(prefix), timeout=timeout,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        return True
    except subprocess.TimeoutExpired:
        try:       # a Wine server that does not answer leaves its programs to the caller's kill
            subprocess.run(pinned([WINESERVER, "-k"]), env=env_for(prefix), timeout=timeout,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        except subprocess.TimeoutExpired:
            pass
        return False


@functools.cache
def host_runs_32bit() -> bool:
    if os.environ.get("SIMBENCH_ONLY64"):      # a 64-bit-only bench, as on hosts without 32-bit
        return False
    try:
        r = subprocess.run([str(WINE32), "--version"], capture_output=True, timeout=20)
        return r.returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def host_lane() -> str:
    """How this host runs the machines' 32-bit programs."""
    if not host_runs_32bit():
        return "64-bit only (no 32-bit programs: the 32-bit view is imitated)"
    qemu = Path("/proc/sys/fs/binfmt_misc/qemu-i386")
    try:
        if qemu.exists() and qemu.read_text().splitlines()[0].strip() == "enabled":
            return "emulated 32-bit (the kernel runs no 32-bit programs; qemu-user runs them)"
    except OSError:
        pass
    return "native 32-bit (the kernel runs 32-bit programs)"

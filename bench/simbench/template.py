"""Template machines: made once with wineboot, then copied for every machine.

Two templates, as Windows comes:
- `win64`: a 64-bit Windows with its 32-bit half (SysWOW64, Sysnative, the
  registry's 32-bit view) where the host runs 32-bit programs; the shipping
  DUV.exe runs there as the 32-bit program it is.
- `win32`: a 32-bit Windows (one system folder, no redirection), made only
  where the host runs 32-bit programs.

A template records what it holds in `meta.json` (its architecture, whether it
has the 32-bit half, which interpreter) and is made anew whenever that, the
stand-ins or the interpreter differ from what the host can give now: a
template made before the host could run 32-bit programs is never used half-built.
"""
from __future__ import annotations

import fcntl
import hashlib
import json
import os
import shutil
import subprocess
import time
from dataclasses import replace
from pathlib import Path

from . import interpreter, reg
from .wine import (PASS_ON, STANDIN_OVERRIDES, WINESERVER as WINESERVER_PATH, check_isolated, env_for,
                   host_runs_32bit, loader, pinned, wineserver)

# Where Windows keeps each stand-in. On a 64-bit Windows `bcdedit` exists only in
# the 64-bit system folder: a 32-bit program does not find it in System32.
ONLY_64BIT = {"bcdedit"}


class HalfBuilt(RuntimeError):
    pass


def make_safe(prefix: Path) -> None:
    """Only drive C:, and no folder of the machine leads out of it."""
    dos = prefix / "dosdevices"
    for entry in list(dos.iterdir()):
        if entry.name.lower() != "c:":
            entry.unlink()
    # A new prefix links the profile's Desktop, Documents and the like (and a
    # few folders below AppData) to the host's home: each becomes a real folder.
    for root, dirs, files in os.walk(prefix / "drive_c"):
        for name in dirs + files:
            p = Path(root) / name
            if p.is_symlink():
                p.unlink()
                p.mkdir()


def wanted(arch: str, standins: dict[int, Path], cmd: Path) -> dict:
    """What a template of `arch` must hold on this host now."""
    wow64 = arch == "win64" and host_runs_32bit()
    halves = [64, 32] if wow64 else ([32] if arch == "win32" else [64])
    h = hashlib.sha256(Path(__file__).read_bytes())      # a change in how templates are made
    for bits in halves:
        for exe in sorted(standins[bits].glob("*.exe")):
            h.update(f"{bits}/{exe.name}".encode())
            h.update(exe.read_bytes())
    for half in ("x86_64", "i386"):
        f = cmd / half / "cmd.exe"
        h.update(f.read_bytes() if f.exists() else b"-")
    return {"arch": arch, "wow64": wow64, "halves": halves,
            "interpreter": "wine10" if interpreter.have(cmd) else "wine8",
            "stamp": h.hexdigest()}


def ensure_template(where: Path, arch: str, standins: dict[int, Path], cmd: Path, log=print) -> tuple[Path, dict]:
    """The template prefix of `arch` under `where`, made or remade when what it
    should hold changed. Several test processes may ask at once: one makes it,
    the others wait."""
    where = Path(where).resolve()
    where.parent.mkdir(parents=True, exist_ok=True)
    with open(where.parent / (where.name + ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        return _ensure_template(where, arch, standins, cmd, log)


def _ensure_template(where: Path, arch: str, standins: dict[int, Path], cmd: Path, log,
                     makes: int = 5) -> tuple[Path, dict]:
    if arch == "win32" and not host_runs_32bit():
        raise RuntimeError("a 32-bit Windows needs a host that runs 32-bit programs")
    prefix = where / "prefix"
    meta_file = where / "meta.json"
    want = wanted(arch, standins, cmd)
    if meta_file.exists() and prefix.exists():
        if json.loads(meta_file.read_text()) == want:
            return prefix, want
    if where.exists():
        wineserver(prefix, "-k")
        shutil.rmtree(where)
    where.mkdir(parents=True)
    t0 = time.monotonic()
    env = env_for(prefix, {"WINEARCH": "win32" if arch == "win32" else "win64"})
    # wineboot starts nothing of the host's, but the links it makes are removed
    # before any other program runs in the prefix. Its exit code is no guide;
    # the prefix's files are.
    drive = prefix / "drive_c"
    needed = [drive / "windows" / "system32" / "cmd.exe"]
    if want["wow64"]:
        needed += [drive / "windows" / "syswow64" / "cmd.exe", drive / "windows" / "syswow64" / "kernel32.dll"]
    # Under qemu-user a 32-bit wineboot has been seen to wait for ever on a
    # service that crashed (it usually takes under a minute there): a boot
    # that has not settled after five minutes is ended and tried again.
    for _ in range(3):
        try:
            subprocess.run(pinned([loader(arch), "wineboot", "-i"]), env=env, cwd=where, timeout=300,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            settled = wineserver(prefix, "-w", timeout=300)
        except subprocess.TimeoutExpired:
            wineserver(prefix, "-k")
            settled = False
        if not settled:
            log(f"{arch}: wineboot did not settle in five minutes; starting the prefix again")
            shutil.rmtree(prefix, ignore_errors=True)
            continue
        if (prefix / "system.reg").exists() and all(p.exists() for p in needed):
            break
    else:
        raise HalfBuilt(f"wineboot could not make {prefix}: missing "
                        + ", ".join(str(p) for p in needed if not p.exists()))
    make_safe(prefix)
    check_isolated(prefix)

    windows = drive / "windows"
    folders = {64: windows / "system32", 32: windows / "syswow64"} if want["wow64"] else \
        {want["halves"][0]: windows / "system32"}
    for bits, folder in folders.items():
        # Wine's own programs that stand-ins pass requests on to, kept beside them.
        for name in PASS_ON:
            shutil.copy2(folder / f"{name}.exe", folder / f"simbench-wine-{name}.exe")
        for name in STANDIN_OVERRIDES:
            target = folder / f"{name}.exe"
            if name in ONLY_64BIT and folder.name == "syswow64":
                target.unlink(missing_ok=True)       # Wine keeps one in both halves
                continue
            exe = standins[bits] / f"{name}.exe"
            if not exe.exists():
                raise FileNotFoundError(f"stand-in {exe} is missing; build the bench first")
            shutil.copy2(exe, target)
        ps = folder / "WindowsPowerShell" / "v1.0"
        ps.mkdir(parents=True, exist_ok=True)
        shutil.copy2(standins[bits] / "powershell.exe", ps / "powershell.exe")
        # Windows keeps more as a program of the system folder.
        shutil.copy2(standins[bits] / "more.exe", folder / "more.com")
        # chcp keeps its Windows name too (a program of any extension loads the same).
        shutil.copy2(standins[bits] / "chcp.exe", folder / "chcp.com")
        # WMI's command-line tool lives in the folder of WMI (Wine's lists no
        # image paths).
        (folder / "wbem").mkdir(exist_ok=True)
        shutil.copy2(standins[bits] / "wmic.exe", folder / "wbem" / "wmic.exe")
    # The shell and the Windows folder's own programs are of the system's own width.
    native = standins[max(want["halves"])]
    shutil.copy2(native / "explorer.exe", windows / "explorer.exe")
    shutil.copy2(native / "notepad.exe", windows / "notepad.exe")
    for name in ("sleeper", "recorder", "decoy", "holder"):
        shutil.copy2(native / f"{name}.exe", windows / f"simbench-{name}.exe")
    overrides = {**{f"{n}.exe": "native" for n in STANDIN_OVERRIDES}, "chcp.com": "native", "more.com": "native",
                 "wmic.exe": "native"}
    if want["interpreter"] == "wine10":
        src = {"system32": "x86_64" if arch == "win64" else "i386", "syswow64": "i386"}
        for folder_name, half in src.items():
            if (windows / folder_name / "cmd.exe").exists() and (folder_name == "system32" or want["wow64"]):
                interpreter.native_copy(cmd / half / "cmd.exe", windows / folder_name / "cmd.exe")
        overrides["cmd.exe"] = "native"
    reg.append(prefix / "user.reg", "Software\\Wine\\DllOverrides", overrides)
    # A program that fails with an unhandled exception ends at once, as on a
    # Windows without a post-mortem debugger: the debugger named is no program,
    # so none starts. Wine's own would keep the program suspended for minutes
    # under emulation (a run's sweep then ends it halfway), and any program
    # started while Windows' start-up has not finished waits for that start-up:
    # a debugger of the start-up itself would wait for ever.
    debugger = {"Auto": "1", "Debugger": "C:\\windows\\simbench-no-debugger.exe %ld %ld"}
    for view in ("Software", "Software\\Wow6432Node") if want["wow64"] else ("Software",):
        reg.append(prefix / "system.reg", f"{view}\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug", debugger)
    (drive / "SimBench").mkdir(exist_ok=True)
    timing = measure_starts(prefix, arch, want)
    (where / "timing.json").write_text(json.dumps(timing, indent=1))
    hung = _start_up_hangs(prefix, arch, want, timing)
    if hung:
        # Made again from nothing (no meta file: the next call removes it).
        if makes > 1:
            log(f"{arch}: the demo machine made from the new template did not start ({hung}); making it again")
            return _ensure_template(where, arch, standins, cmd, log, makes - 1)
        # Kept: a machine's own boot tries again, and may yet come up.
        log(f"{arch}: the demo machine made from the template did not start ({hung}); kept all the same")
    meta_file.write_text(json.dumps(want, indent=1))
    log(f"template machine {arch}{' with its 32-bit half' if want['wow64'] else ''}, "
        f"{want['interpreter']} interpreter, made in {time.monotonic() - t0:.1f} s: {prefix}")
    return prefix, want


def _start_up_hangs(prefix: Path, arch: str, want: dict, timing: dict) -> str:
    """How the start-up of a machine made from the template hung, or "".
    Under qemu-user a 32-bit template was seen whose every demo machine hung as
    it started (the service manager, wineboot and the shell asleep for good),
    while machines of another template came up; what sets them apart is not
    known. The demo machine is made from the template and started once, as
    the tests start theirs."""
    from .machine import Kind, Machine
    from .seeds import demo

    trial = prefix.parent.parent / (prefix.parent.name + "-trial")
    kind = Kind(version="7", bits=32) if arch == "win32" else Kind()
    m = Machine.create(trial, prefix, replace(kind, profiles=("Public", "Alice")), want, timing)
    demo(m)
    try:
        problem = m._boot_once()
    finally:
        m.stop()
        shutil.rmtree(trial, ignore_errors=True)
    return problem if problem.startswith(Machine.HUNG) else ""


def measure_starts(prefix: Path, arch: str, want: dict, repeats: int = 5) -> dict:
    """What one process start costs on this host, for each half the template has:
    the best of `repeats` starts of the interpreter (`cmd /c exit`) while the
    machine is up. Waits in the bench and the tests are scaled by it."""
    env = env_for(prefix)
    windows = prefix / "drive_c" / "windows"
    halves = {}
    if arch == "win32":
        halves[32] = (loader("win32"), "C:\\windows\\system32\\cmd.exe")
    else:
        halves[64] = (loader("win64"), "C:\\windows\\system32\\cmd.exe")
        if want["wow64"] and (windows / "syswow64" / "cmd.exe").exists():
            halves[32] = (loader("win32"), "C:\\windows\\syswow64\\cmd.exe")
    keep = subprocess.Popen(pinned([WINESERVER_PATH, "-f", "-p"]), env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        found = {}
        for bits, (wine, cmd) in halves.items():
            best = None
            for _ in range(repeats + 1):      # the first start also loads the machine
                t0 = time.monotonic()
                subprocess.run(pinned([wine, cmd, "/c", "exit"]), env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=600, check=False)
                t = time.monotonic() - t0
                best = t if best is None or t < best else best
            found[f"start{bits}"] = round(best, 3)
        return found
    finally:
        wineserver(prefix, "-k")
        keep.wait(timeout=60)


def timing(where: Path) -> dict:
    """The figures measured when the template in `where` was made ({} if none)."""
    f = Path(where) / "timing.json"
    return json.loads(f.read_text()) if f.exists() else {}

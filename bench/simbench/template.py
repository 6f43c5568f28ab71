"""The template machine: made once with wineboot, then copied for every machine."""
from __future__ import annotations

import fcntl
import hashlib
import os
import shutil
import subprocess
import time
from pathlib import Path

from . import reg
from .wine import STANDIN_OVERRIDES, WINE, check_isolated, env_for, wineserver

TEMPLATE_VERSION = "4"


def _stamp(standins: Path) -> str:
    h = hashlib.sha256(TEMPLATE_VERSION.encode())
    for exe in sorted(standins.glob("*.exe")):
        h.update(exe.name.encode())
        h.update(exe.read_bytes())
    return h.hexdigest()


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


def ensure_template(where: Path, standins: Path, log=print) -> Path:
    """The template prefix under `where`, made or remade when the stand-ins change.
    Several test processes may ask at once: one makes it, the others wait."""
    where = Path(where).resolve()
    where.parent.mkdir(parents=True, exist_ok=True)
    with open(where.parent / (where.name + ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        return _ensure_template(where, standins, log)


def _ensure_template(where: Path, standins: Path, log) -> Path:
    prefix = where / "prefix"
    stamp = where / "stamp"
    want = _stamp(standins)
    if stamp.exists() and stamp.read_text() == want and prefix.exists():
        return prefix
    if where.exists():
        wineserver(prefix, "-k")
        shutil.rmtree(where)
    where.mkdir(parents=True)
    t0 = time.monotonic()
    env = env_for(prefix)
    # wineboot starts nothing of the host's, but the links it makes are removed
    # before any other program runs in the prefix.
    # Its exit code is no guide (it reports the missing 32-bit half of the
    # prefix on hosts without 32-bit support); the prefix's files are.
    for _ in range(2):
        subprocess.run([str(WINE), "wineboot", "-i"], env=env, cwd=where,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        wineserver(prefix, "-w")
        if (prefix / "system.reg").exists() and (prefix / "drive_c" / "windows" / "system32" / "cmd.exe").exists():
            break
    else:
        raise RuntimeError(f"wineboot could not make {prefix}")
    make_safe(prefix)
    check_isolated(prefix)

    drive = prefix / "drive_c"
    system32 = drive / "windows" / "system32"
    for name in STANDIN_OVERRIDES:
        exe = standins / f"{name}.exe"
        if not exe.exists():
            raise FileNotFoundError(f"stand-in {exe} is missing; build the bench first")
        shutil.copy2(exe, system32 / exe.name)
    # The shell lives in the Windows folder itself.
    shutil.copy2(standins / "explorer.exe", drive / "windows" / "explorer.exe")
    shutil.copy2(standins / "notepad.exe", drive / "windows" / "notepad.exe")
    shutil.copy2(standins / "powershell.exe",
                 system32 / "WindowsPowerShell" / "v1.0" / "powershell.exe")
    for name in ("sleeper", "recorder", "holder"):
        shutil.copy2(standins / f"{name}.exe", drive / "windows" / f"simbench-{name}.exe")
    reg.append(prefix / "user.reg", "Software\\Wine\\DllOverrides",
               {f"{n}.exe": "native" for n in STANDIN_OVERRIDES})
    (drive / "SimBench").mkdir(exist_ok=True)
    stamp.write_text(want)
    log(f"template machine made in {time.monotonic() - t0:.1f} s: {prefix}")
    return prefix

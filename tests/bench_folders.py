"""The whole DUV.exe /s run on the demo machine (the phase-2 seed, profiles
Public and Alice), pinned to the machine's CPU: now, with the folder removal
in the carried tool, and at 048c21a, the last build whose folder removal was
the script's own (marker folders, one rd per found name). That build is made
from the commit's files, unpacked under build/ (nothing of the repository's
changes), in the same configuration as the launcher the machine gets.
Machines seeded alike, the best of three runs each (DUV.exe started through
the bench's starter, which also gives its whole exit code); the ratio.
Figures only, nothing asserted."""
from __future__ import annotations

import subprocess
import time
from pathlib import Path

THEN = "048c21a"


def _then_launcher(build: Path, now: Path) -> Path:
    """DUV.exe built from THEN's files, as `now` is built (shipping or bench)."""
    from conftest import ROOT

    src = build / f"then-{THEN}" / "src"
    if not (src / "CMakeLists.txt").exists():
        src.mkdir(parents=True, exist_ok=True)
        archive = subprocess.run(["git", "-C", str(ROOT), "archive", THEN], check=True, capture_output=True).stdout
        subprocess.run(["tar", "-x", "-C", str(src)], input=archive, check=True)
    shipping = "shipping" in now.parts
    out = build / f"then-{THEN}" / ("shipping" if shipping else "bench")
    if not (out / "build.ninja").exists():
        tc = "i686-w64-mingw32" if shipping else "x86_64-w64-mingw32"
        subprocess.run(["cmake", "-S", str(src), "-B", str(out), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        f"-DCMAKE_TOOLCHAIN_FILE={src}/cmake/{tc}.cmake"] + ([] if shipping else ["-DDUV_BENCH=ON"]),
                       check=True, capture_output=True)
    subprocess.run(["cmake", "--build", str(out), "--target", "duv"], check=True, capture_output=True)
    return out / "duv" / "DUV.exe"


def _whole_run(name: str, exe: Path) -> tuple[float, int]:
    """The best of three runs, each on a machine of its own seeded alike, and
    the whole exit code Windows gives."""
    from machines import bench, new_machine
    from simbench.__main__ import run_whole
    from simbench.machine import Kind
    from simbench.seeds import phase2

    best, code = None, None
    for i in range(3):
        m = new_machine(f"{name}-{i}", Kind(profiles=("Public", "Alice")), phase2)
        try:
            m.settings(timeout__max_wait=0, notepad__close_after=1)
            m.boot()
            win = m.install_launcher(exe)
            t0 = time.monotonic()
            r = run_whole(m, bench(), win, "/s", timeout=1800)
            took = time.monotonic() - t0
            best, code = min(best or took, took), r.returncode
        finally:
            m.stop()
    return best, code


def run(build: Path) -> None:
    from machines import bench, new_machine
    from simbench.machine import Kind

    probe = new_machine("bench-whole-probe", Kind(profiles=("Public", "Alice")))
    now_exe = bench().launcher(machine=probe)
    then_exe = _then_launcher(build, now_exe)
    now, now_code = _whole_run("bench-whole-now", now_exe)
    then, then_code = _whole_run(f"bench-whole-{THEN}", then_exe)
    print(f"DUV.exe /s on the demo machine, pinned ({now_exe.parent.parent.name} build):")
    print(f"   at {THEN}: {then:7.2f} s (exit code {then_code})")
    print(f"   now:        {now:7.2f} s (exit code {now_code})")
    print(f"   now / {THEN}: {now / then:.2f}")

"""The 32-bit view against the all-64-bit one, on the same 64-bit machine in one
run: a process start, a batch builtin, and a complete run of the demo machine
(the shipping 32-bit DUV.exe, whose interpreter is the 32-bit one, against the
launcher built as a 64-bit program, whose interpreter is the 64-bit one)."""
import time
from pathlib import Path

STARTS, BUILTINS = 20, 20000


def _timed(m, cmd: str, body: str) -> float:
    m.put("C:\\Bench\\t.bat", ("@echo off\r\n" + body + "\r\n").encode())
    t0 = time.monotonic()
    m.run(cmd, "/c", "C:\\Bench\\t.bat", timeout=900)
    return time.monotonic() - t0


def run(build: Path) -> None:
    from machines import bench, new_machine, run as run_script
    from simbench.machine import Kind
    from simbench.seeds import demo
    from simbench.template import timing
    from simbench.wine import host_lane, host_runs_32bit

    print(f"host: {host_lane()}")
    if not host_runs_32bit():
        print("the host runs no 32-bit programs: only the all-64-bit machine exists here")
        return
    m = new_machine("bench-view", Kind(), lane="32")
    t = timing(bench().template_dir("win64"))
    print(f"process start measured when the template was made: 32-bit {t.get('start32', 0):.2f} s, "
          f"64-bit {t.get('start64', 0):.2f} s")
    cmds = {"32-bit": "C:\\windows\\syswow64\\cmd.exe", "64-bit": "C:\\windows\\system32\\cmd.exe"}
    # The machine stays up between the timed batches: otherwise each one also
    # pays for starting the machine's server and services, which swamps a builtin.
    from simbench.wine import wineserver
    wineserver(m.prefix, "-p")
    rows = {}
    for label, cmd in cmds.items():
        _timed(m, cmd, "ver >nul")                     # warm
        empty = min(_timed(m, cmd, "rem") for _ in range(3))
        starts = _timed(m, cmd, f"for /l %%i in (1,1,{STARTS}) do C:\\windows\\system32\\hostname.exe >nul")
        builtins = _timed(m, cmd, f"for /l %%i in (1,1,{BUILTINS}) do set x=%%i")
        rows[label] = ((starts - empty) / STARTS, (builtins - empty) / BUILTINS)
    m.stop()
    for label, (start, builtin) in rows.items():
        print(f"{label} interpreter: process start {start * 1000:6.0f} ms, builtin {builtin * 1000:6.2f} ms")
    print(f"ratio 32/64: process start {rows['32-bit'][0] / rows['64-bit'][0]:.2f}, "
          f"builtin {rows['32-bit'][1] / rows['64-bit'][1]:.2f}")

    full = {}
    for label, exe, lane in (("32-bit launcher (shipping DUV.exe)", bench().launcher(), "32"),
                             ("all-64-bit (launcher built for 64 bits)", build / "bench" / "duv" / "DUV.exe", "64")):
        m = new_machine("bench-view-full", Kind(profiles=("Public", "Alice")), demo, lane=lane)
        t0 = time.monotonic()
        run_script(m, "/s", launcher=True, sections=None, exe=exe)
        full[label] = time.monotonic() - t0
    for label, s in full.items():
        print(f"complete run of DUV.exe /s on the demo machine, {label}: {s:.1f} s")
    a, b = full.values()
    print(f"ratio 32-bit launcher / all-64-bit: {a / b:.2f}")

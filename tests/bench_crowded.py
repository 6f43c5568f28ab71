"""A folder a user filled with many entries (any user can write to
C:\\Windows\\Temp): the carried tool empties one of N files at two sizes, on
one machine. Each entry is looked up in its folder's listing alone, so the
time per entry stays about the same as N grows; a whole listing read per
entry would make it grow with N (four times the entries, sixteen times the
time). Figures only, nothing asserted."""
import time
from pathlib import Path

SIZES = (1000, 4000)


def run(build: Path) -> None:
    from machines import QUARANTINE, TOOL, bench, new_machine
    from simbench.machine import Kind

    m = new_machine("bench-crowded", Kind())
    m.put(TOOL, bench().tool(machine=m).read_bytes())
    m.boot()
    per_entry = {}
    try:
        for n in SIZES:
            folder = m.path(f"C:\\Crowded{n}")
            folder.mkdir()
            for i in range(n):
                (folder / f"{i:05d}.tmp").write_bytes(b"")
            env = {"_DuvQuarantine": f"{QUARANTINE}\\{n}-1"}
            m.run(TOOL, "begin", env=env, timeout=600)
            t0 = time.monotonic()
            m.run(TOOL, "empty", f"C:\\Crowded{n}", "--files-only", "--match", "*.tmp", env=env, timeout=3600)
            took = time.monotonic() - t0
            left = sum(1 for _ in folder.iterdir())
            per_entry[n] = took / n
            print(f"{n:5d} files emptied into the quarantine: {took:7.2f} s, {took / n * 1000:6.2f} ms each"
                  f"{'' if not left else f' ({left} left)'}")
    finally:
        m.stop()
    a, b = SIZES
    print(f"time per entry at {b} against {a}: {per_entry[b] / per_entry[a]:.2f} (1 linear, {b // a} quadratic)")

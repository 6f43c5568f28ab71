"""The simulated machine: a copy of the template against a fresh wineboot, and
the wall time of a run of the script's frame, and of a complete run with the
machine on one CPU and on every CPU."""
import shutil
import subprocess
import tempfile
import time
from pathlib import Path


def run(build: Path) -> None:
    from machines import bench, new_machine, run as run_script
    from simbench.machine import Kind
    from simbench.seeds import demo
    from simbench.wine import WINE, env_for, pinned, wineserver

    bench().template()
    t0 = time.monotonic()
    m = new_machine("bench-copy")
    copy = time.monotonic() - t0
    with tempfile.TemporaryDirectory(dir=build) as d:
        prefix = Path(d) / "prefix"
        t0 = time.monotonic()
        subprocess.run(pinned([WINE, "wineboot", "-i"]), env=env_for(prefix), cwd=d,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wineserver(prefix, "-w")
        boot = time.monotonic() - t0
    shutil.rmtree(m.root)
    print(f"machine ready from the template: {copy:.2f} s")
    print(f"fresh wineboot:                  {boot:.2f} s")
    print(f"ratio fresh / copy:              {boot / copy:.0f}")

    t0 = time.monotonic()
    run_script(new_machine("bench-frame", Kind()), "/s")
    print(f"frame run (start and end sections, machine made and examined): {time.monotonic() - t0:.1f} s")
    # The same complete run with the machine on one CPU (as the bench runs every
    # machine) and free to use every CPU, one after the other in this run.
    import os
    full = {}
    for label, unpinned in (("on one CPU", ""), ("on every CPU", "1")):
        os.environ["SIMBENCH_UNPINNED"] = unpinned
        try:
            t0 = time.monotonic()
            m = new_machine("bench-complete", Kind(profiles=("Public", "Alice")), demo)
            run_script(m, "/s", launcher=True, sections=None)
            full[label] = time.monotonic() - t0
        finally:
            os.environ.pop("SIMBENCH_UNPINNED", None)
        print(f"complete run of DUV.exe /s on the demo machine, {label}: {full[label]:.1f} s")
    print(f"ratio every CPU / one CPU: {full['on every CPU'] / full['on one CPU']:.2f} "
          f"({len(os.sched_getaffinity(0))} CPUs)")

"""Phase 5 on the demo PC (hijacked hosts file, wrong start types, a proxy, a
full prefetch folder and update store): the wall time of each repair section
beyond the frame, and what it acted on."""
import time
from pathlib import Path

PHASE5 = {"17": "network", "18": "start types", "19": "prefetch/proxy/IE", "21": "Windows Update"}
TOOLS = ("ipconfig", "netsh", "sc", "rundll32", "net", "regsvr32", "wuauclt")


def run(build: Path) -> None:
    from machines import FRAME, new_machine, run as run_script
    from simbench.machine import Kind
    from simbench.seeds import demo

    def timed(sections):
        m = new_machine("bench-phase5", Kind(), demo)
        m.settings(timeout__max_wait=0)
        m.boot()
        t0 = time.monotonic()
        r = run_script(m, "/s", sections=sections, boot=False)
        return time.monotonic() - t0, r

    frame, _ = timed(FRAME)
    print(f"{'frame alone (start and end sections)':48} {frame:6.1f} s")
    for section, name in PHASE5.items():
        t, r = timed(FRAME + (section,))
        calls = [tool for tool, _ in r.journal if tool in TOOLS]
        counts = ", ".join(f"{calls.count(x)} {x}" for x in TOOLS if calls.count(x))
        removed = [x for x in r.diff.removed]
        changed = [x for x in r.diff.changed + r.diff.added if not x.lower().startswith("c:\\duv")]
        print(f"{f'section {section} ({name}), beyond the frame':48} {t - frame:6.1f} s   "
              f"tools: {counts or '-'}; removed {len(removed)}, written {len(changed)}"
              + (f" ({', '.join(changed[:3])})" if changed else ""))

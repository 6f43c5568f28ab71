"""Phase 2 on the phase-2 machine (the demo PC with unwanted programs and
services running): the wall time of each of its sections and of the whole
phase, and what the phase acted on."""
import re
import time
from pathlib import Path

KILLED = re.compile(r'SUCCESS: The process "(.+)" with PID \d+ has been terminated\.')
PHASE2 = ("08", "09", "10", "11")


def run(build: Path) -> None:
    from machines import FRAME, new_machine, run as run_script
    from simbench.machine import Kind
    from simbench.seeding import service_states
    from simbench.seeds import PHASE2_SERVICES, phase2

    def timed(sections):
        m = new_machine("bench-phase2", Kind(profiles=("Public", "Alice")), phase2)
        m.settings(timeout__max_wait=0)
        m.boot()
        before = m.snapshot()
        t0 = time.monotonic()
        r = run_script(m, "/s", sections=sections, boot=False)
        return time.monotonic() - t0, m, before, r

    frame, *_ = timed(FRAME)
    print(f"{'frame alone (start and end sections)':44} {frame:6.1f} s")
    for section in PHASE2:
        t, *_ = timed(FRAME + (section,))
        print(f"{f'section {section}, beyond the frame':44} {t - frame:6.1f} s")
    whole, m, before, r = timed(FRAME + PHASE2)
    print(f"{'Phase 2 (sections 08-11), beyond the frame':44} {whole - frame:6.1f} s")

    ended = [x.group(1) for x in map(KILLED.fullmatch, r.log() + r.stdout.splitlines()) if x]
    print(f"processes ended: {len(ended)} ({', '.join(sorted(set(ended), key=str.lower))})")
    states = service_states(m, *PHASE2_SERVICES)
    m.stop()
    gone = [n for n, s in states.items() if s is None]
    print(f"services deleted: {len(gone)} of the {len(states)} registered ({', '.join(gone)})")
    removed = r.diff.removed
    files = [x for x in removed if before[x][0] == "file"]
    print(f"entries removed: {len(removed)} ({len(files)} files, {len(removed) - len(files)} folders)")

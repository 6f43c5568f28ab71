"""Phases 3 and 4 (with the individually placed items) on the demo machine,
against the floor: a bare batch of as many `del` lines on missing files as the
phases run deletion lines. Figures only."""
from __future__ import annotations

import time
from pathlib import Path

REPEATS = 3         # the best of these counts


def _deletions(script: bytes) -> int:
    """Deletion lines the sections run: each line of the shortcut routine six
    times, every other rd/del line once."""
    lines = script.split(b"\r\n")
    start = lines.index(b":removeLNK") + 1
    end = lines.index(b"goto whereNextLNK", start)
    routine = [l for l in lines[start:end] if not l.startswith(b"REM")]
    acts = (b"del ", b"rd ", b"rmdir ", b"if not exist ", b"if exist c:\\windows\\sysnative", b"for %%f in (",
            b"for %%k in (", b"for /d %%f in (")
    others = [l for l in lines[:start] + lines[end:] if l.lower().startswith(acts)]
    return 6 * len(routine) + len(others)


def run(build: Path) -> None:
    from machines import best_time, new_machine, script
    from simbench.machine import Kind
    from simbench.seeds import demo
    phases = script(("14", "15", "16"))
    n = _deletions(phases)
    floor = b"\r\n".join([b"@echo off", b"cd /d C:\\Bench\\empty"]
                         + [b"del missing_%04d.lnk /f /q 2>nul" % i for i in range(n)] + [b""])
    empty = b"@echo off\r\n"
    m = new_machine("bench-shortcuts", Kind(), demo)
    m.mkdir("C:\\DUV")
    m.mkdir("C:\\Bench\\empty")
    m.put("C:\\Bench\\start.bat", empty)
    m.put("C:\\Bench\\floor.bat", floor)
    start = best_time(m, "C:\\Bench\\start.bat", REPEATS)
    bare = best_time(m, "C:\\Bench\\floor.bat", REPEATS) - start
    # The phases delete what the demo seeded on their first run; the later runs
    # time the same lines on a machine they have already cleaned.
    m.put("C:\\Bench\\phases.bat", phases)
    first_t0 = time.monotonic()
    m.run("C:\\windows\\system32\\cmd.exe", "/c", "C:\\Bench\\phases.bat", timeout=900)
    first = time.monotonic() - first_t0 - start
    m.put("C:\\Bench\\phases.bat", phases)
    again = best_time(m, "C:\\Bench\\phases.bat", REPEATS) - start
    m.stop()
    print(f"Phases 3 and 4 with the placed items, demo machine, first run: {first:.2f} s")
    print(f"the same, already cleaned (best of {REPEATS}):                 {again:.2f} s")
    print(f"floor, {n} bare del lines on missing files:            {bare:.2f} s")
    print(f"ratio phases/floor: {first / bare:.2f} (first run), {again / bare:.2f} (cleaned)")
    print(f"(cmd start-up, subtracted: {start:.2f} s)")

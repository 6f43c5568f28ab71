"""Folder removal: what one pass of the routine costs against the floor (the
same number of bare `rd` lines on missing folders), and how the section's time
grows with the profile folders (three passes each). Figures only."""
from __future__ import annotations

import time
from pathlib import Path

PASSES = 3          # routine runs per timed batch
REPEATS = 3         # the best of these counts


def _routine(script: bytes) -> list[bytes]:
    """The routine's lines as assembled: after :remove, up to its goto whereNext."""
    lines = script.split(b"\r\n")
    start = lines.index(b":remove") + 1
    end = lines.index(b"goto whereNext", start)
    return lines[start:end]


def _batch(body: list[bytes], passes: int) -> bytes:
    head = [b"@echo off", b"cd /d C:\\Bench\\empty"] + [b"call :remove"] * passes
    return b"\r\n".join(head + [b"goto :eof", b":remove"] + body + [b"goto :eof", b""])


def per_pass(new_machine, Kind, script) -> None:
    from machines import best_time
    body = _routine(script(("12",)))
    floor = [b"rd missing_%04d /s /q 2>nul" % i for i in range(len(body))]
    m = new_machine("bench-pass", Kind())
    m.mkdir("C:\\Bench\\empty")
    m.put("C:\\Bench\\start.bat", _batch([], 0))
    m.put("C:\\Bench\\routine.bat", _batch(body, PASSES))
    m.put("C:\\Bench\\floor.bat", _batch(floor, PASSES))
    start = best_time(m, "C:\\Bench\\start.bat", REPEATS)
    routine = (best_time(m, "C:\\Bench\\routine.bat", REPEATS) - start) / PASSES
    bare = (best_time(m, "C:\\Bench\\floor.bat", REPEATS) - start) / PASSES
    m.stop()
    print(f"one pass of the routine ({len(body)} lines, empty root): {routine:.2f} s")
    print(f"floor, {len(body)} bare rd lines on missing folders:      {bare:.2f} s")
    print(f"ratio routine/floor: {routine / bare:.2f} (target <= 1.3)")
    print(f"(cmd start-up, subtracted: {start:.2f} s; best of {REPEATS}, {PASSES} passes a batch)")


def profiles(new_machine, Kind, script) -> None:
    section = script(("12",))
    rows = []
    for n in (1, 3, 10):
        # The running user's folder is one profile folder with AppData; Public,
        # without it, is always there too.
        extra = tuple(f"User {i}" for i in range(1, n))
        m = new_machine(f"bench-profiles{n}", Kind(profiles=("Public",) + extra))
        m.mkdir("C:\\DUV")
        # Wine runs pass 3 only when C:\ProgramData holds a folder beginning with {.
        m.mkdir("C:\\ProgramData\\{00000000-0000-4000-8000-000000000000}")
        m.put("C:\\Bench\\section.bat", section)
        folders = n + 1
        passes = 7 + 3 * folders
        t0 = time.monotonic()
        r = m.run("C:\\windows\\system32\\cmd.exe", "/c", "C:\\Bench\\section.bat", timeout=1800)
        seconds = time.monotonic() - t0
        printed = sum(1 for l in r.stdout.splitlines() if l.startswith("Removing file system ele"))
        m.stop()
        rows.append((n, folders, passes, printed, seconds))
    print("profiles with AppData | folders in C:\\users | passes | lines printed | seconds | s/pass")
    for n, folders, passes, printed, seconds in rows:
        print(f"{n:>21} | {folders:>20} | {passes:>6} | {printed:>13} | {seconds:>7.1f} | {seconds / passes:.2f}")
    (n1, _, p1, _, t1), (n10, _, p10, _, t10) = rows[0], rows[-1]
    print(f"growth from 1 to 10: {(t10 - t1) / (n10 - n1):.1f} s per profile folder with AppData, "
          f"{(t10 - t1) / (p10 - p1):.2f} s per added pass")
    mid = rows[1]
    predicted = t1 + (t10 - t1) * (mid[0] - n1) / (n10 - n1)
    print(f"3 profiles: {mid[4]:.1f} s measured, {predicted:.1f} s on the line through 1 and 10")


def run(build: Path) -> None:
    from machines import best_time, new_machine, script
    from simbench.machine import Kind
    print("-- one pass")
    per_pass(new_machine, Kind, script)
    print("-- the section by profile folders")
    profiles(new_machine, Kind, script)

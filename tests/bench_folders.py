"""Folder removal: the earlier routine (tests/reference), which tries every
catalogue name in every pass root, beside the script's, which lists each root
once and looks the names it finds up among marker folders. Both on the same
machine, one after the other: the whole section, one routine per pass root,
and the programs each starts. Figures only."""
from __future__ import annotations

import time
from pathlib import Path

REPEATS = 2         # the best of these counts (one routine in one root)
WHOLE_REPEATS = 1   # whole sections: a minute and more each
PROFILES = ("Public", "Alice", "Bob")


def _routine(script: bytes) -> list[bytes]:
    """The routine's lines as assembled: after :remove, up to its goto whereNext."""
    lines = script.split(b"\r\n")
    start = lines.index(b":remove") + 1
    end = lines.index(b"goto whereNext", start)
    return lines[start:end]


def _markers(script: bytes, command: bytes = b"md") -> list[bytes]:
    return [l for l in script.split(b"\r\n") if l.startswith(command + b' "C:\\DUV\\Names')]


def _batch(root: str, body: list[bytes], head: list[bytes] = ()) -> bytes:
    lines = [b"@echo off", *head, b'cd /d "' + root.encode("cp1252") + b'"', b"call :remove", b"goto :eof",
             b":remove", *body, b"goto :eof", b""]
    return b"\r\n".join(lines)


def _seed(m) -> None:
    """The demo PC's folders (the unwanted and the wanted), made again before
    each timed run."""
    for user in PROFILES[1:] + (m.kind.user,):
        home = f"C:\\users\\{user}"
        m.put(f"{home}\\AppData\\Roaming\\LightSpeedPC\\settings.ini", b"x")
        m.put(f"{home}\\AppData\\Local\\Mozilla\\Firefox\\profiles.ini", b"x")
        m.mkdir(f"{home}\\AppData\\LocalLow")
    m.put("C:\\Program Files\\OptimizerPro\\OptimizerPro.exe", b"MZ")
    m.put("C:\\Program Files (x86)\\SlimWare Utilities Inc\\DriverUpdate\\du.exe", b"MZ")
    m.put("C:\\ProgramData\\relevantknowledge\\rlvknlg.exe", b"MZ")
    m.put("C:\\Program Files\\7-Zip\\7z.exe", b"MZ")
    for i in range(200):                         # a root as full as a used PC's
        m.mkdir(f"C:\\Program Files\\Vendor {i:03d}")
    m.mkdir("C:\\ProgramData\\{5EED0000-0000-4000-8000-000000000001}")


def run(build: Path) -> None:
    from machines import new_machine, script
    from conftest import ROOT
    from simbench.machine import Kind
    from folder_passes import FIXED_ROOTS, existing, profile_roots

    reference = ROOT / "tests" / "reference" / "12-folder-removal.cmd"
    texts = {"earlier": script(("12",), {"12": reference}), "listing": script(("12",))}
    m = new_machine("bench-folders", Kind(profiles=PROFILES))
    _seed(m)
    # Not C:\\Bench: "Bench" is a catalogue name, and pass 5 would take the
    # batch away. C:\\DUV is no pass root.
    m.mkdir("C:\\DUV\\Bench")
    m.boot()
    roots = existing(m, FIXED_ROOTS) + existing(m, profile_roots(m))

    # The whole section, seeded afresh before each run.
    whole, starts = {}, {}
    for which, text in texts.items():
        m.put(f"C:\\DUV\\Bench\\{which}.bat", text)
        best = None
        for _ in range(WHOLE_REPEATS):
            _seed(m)
            before = len(m.journal())
            t0 = time.monotonic()
            m.run(m.cmd, "/c", f"C:\\DUV\\Bench\\{which}.bat", timeout=1800)
            seconds = time.monotonic() - t0
            best = seconds if best is None else min(best, seconds)
            calls = [t for t, _ in m.journal()[before:]]
        whole[which] = best
        starts[which] = {t: calls.count(t) for t in sorted(set(calls))}
    print(f"machine: {len(roots)} pass roots that are there, profiles {', '.join(PROFILES)} and the user's")
    print(f"whole section, earlier routine: {whole['earlier']:7.2f} s")
    print(f"whole section, listing routine: {whole['listing']:7.2f} s")
    print(f"ratio listing/earlier: {whole['listing'] / whole['earlier']:.2f} (goal <= 0.2 for the routine)")
    for which in texts:
        print(f"programs started by the section, {which}: "
              + (", ".join(f"{t} x{n}" for t, n in starts[which].items()) or "none"))

    # One routine per pass root, the cmd start subtracted; the markers of the
    # listing routine made once before (their cost is printed on its own).
    m.put("C:\\DUV\\Bench\\start.bat", b"@echo off\r\n")
    start = min(_time(m, "C:\\DUV\\Bench\\start.bat") for _ in range(REPEATS))
    marks = _markers(texts["listing"])
    unmarks = _markers(texts["listing"], b"rd")
    head = [b"@echo off", b"md C:\\DUV\\Names 2>nul"]
    m.put("C:\\DUV\\Bench\\markers.bat", b"\r\n".join(head + marks + [b""]))
    m.put("C:\\DUV\\Bench\\unmark.bat", b"\r\n".join([b"@echo off"] + unmarks + [b"rd C:\\DUV\\Names", b""]))
    m.put("C:\\DUV\\Bench\\unmark-s.bat", b"@echo off\r\nrd C:\\DUV\\Names /s /q\r\n")
    made = _time(m, "C:\\DUV\\Bench\\markers.bat") - start
    gone = _time(m, "C:\\DUV\\Bench\\unmark.bat") - start
    _time(m, "C:\\DUV\\Bench\\markers.bat")
    gone_s = _time(m, "C:\\DUV\\Bench\\unmark-s.bat") - start
    _time(m, "C:\\DUV\\Bench\\markers.bat")
    count = sum(l.count(b'"C:') for l in marks)
    print(f"making the {count} markers once a run: {made:.2f} s ({len(marks)} md lines); removing them "
          f"name by name: {gone:.2f} s ({len(unmarks)} rd lines), with one rd /s: {gone_s:.2f} s")
    made += gone
    print(f"cmd start-up, subtracted below: {start:.2f} s; best of {REPEATS}")
    print(f"{'pass root':58} | earlier s | listing s | ratio")
    totals = {"earlier": 0.0, "listing": 0.0}
    for root in roots:
        row = {}
        for which, text in texts.items():
            m.put("C:\\DUV\\Bench\\pass.bat", _batch(root, _routine(text)))
            row[which] = max(min(_seeded_time(m, "C:\\DUV\\Bench\\pass.bat") for _ in range(REPEATS)) - start, 0.001)
            totals[which] += row[which]
        print(f"{root[:58]:58} | {row['earlier']:9.2f} | {row['listing']:9.2f} | {row['listing'] / row['earlier']:.2f}")
    print(f"{'all pass roots':58} | {totals['earlier']:9.2f} | {totals['listing']:9.2f} | "
          f"{totals['listing'] / totals['earlier']:.2f}")
    print(f"with the markers: {(totals['listing'] + made) / totals['earlier']:.2f} of the earlier routine's time")
    m.stop()


def _time(m, win: str) -> float:
    t0 = time.monotonic()
    m.run(m.cmd, "/c", win, timeout=900)
    return time.monotonic() - t0


def _seeded_time(m, win: str) -> float:
    _seed(m)
    return _time(m, win)

"""A complete run on the demo machine (the phase-2 seed, profiles Public and
Alice), section by section: wall time and the programs each section starts,
beside the design's floor where there is one. Two runs on two machines seeded
alike: "before" with the Phase 2 sections that start one program per catalogue
entry (tests/reference), "after" with the script's own; their ratio comes from
the same bench run. Figures only, nothing asserted.

How it is measured: a marker line `echo DUVMARK NN 1>&2` stands before every
section; the run's error output also receives Wine's trace of every program
it loads (WINEDEBUG=trace+loaddll), so each program start, stand-in or Wine's
own tool, falls after the marker of the section that made it. A thread reads
that output as it grows and notes when each marker appears. The countdown
waits 0 s (bench setting); what is left of section 01 is its own cost."""
from __future__ import annotations

import re
import shutil
import subprocess
import threading
import time
from collections import Counter
from fnmatch import fnmatch
from pathlib import Path

MARK = b"DUVMARK"
LOADED = re.compile(rb'^([0-9a-f]+):trace:loaddll:build_module Loaded L"(.+?\.exe)" at ', re.I)
LISTING = 2         # a for /f over a command's output: a second interpreter and the command
PHASE2 = ("08", "09", "10", "11")


def _script(replace: dict) -> bytes:
    from conftest import ROOT
    from duvscript.assemble import assemble_lines
    from duvscript.model import expand, load, read_lines

    src = load(ROOT / "script")
    sections = []
    for path, lines in src.sections:
        no = path.name[:2]
        if no in replace:
            path, lines = replace[no], read_lines(replace[no])
        mark = f"echo {MARK.decode()} {no} 1>&2"
        # after @echo off, so that the marker line itself is not shown
        lines = lines[:1] + [mark] + lines[1:] if lines[:1] == ["@echo off"] else [mark] + lines
        sections.append((path, lines))
    src.sections = sections
    return assemble_lines(expand(src))


def _timed(m, text: bytes):
    """Run the script; {section: seconds}, {section: Counter of programs}, console."""
    from simbench.wine import WINE, check_isolated, pinned

    from machines import QUARANTINE, TOOL, bench

    m.put("C:\\DUV.bat", text)
    # The launcher's part, as the tests' runs do it: the working folder made
    # anew, the carried tool in its private folder, the run's quarantine.
    work = m.path("C:\\DUV")
    if work.is_dir() and not work.is_symlink():
        shutil.rmtree(work)
    work.mkdir(exist_ok=True)
    m.put(TOOL, bench().tool(machine=m).read_bytes())
    err, out = m.root / "bench-trace.txt", m.root / "bench-console.txt"
    env = m._env({"WINEDEBUG": "-all,trace+loaddll", "_DuvTool": TOOL,
                  "_DuvQuarantine": f"{QUARANTINE}\\bench-{time.time_ns()}"})
    check_isolated(m.prefix)
    seen: list[tuple[str, float]] = []
    with open(err, "wb") as e, open(out, "wb") as o:
        p = subprocess.Popen(pinned([WINE, "C:\\windows\\system32\\cmd.exe", "/c", "C:\\DUV.bat", "/s"]),
                             env=env, cwd=m._cwd("C:\\"), stdin=subprocess.DEVNULL, stdout=o, stderr=e,
                             start_new_session=True)
        pos, rest = 0, b""
        while True:
            done = p.poll() is not None
            with open(err, "rb") as r:
                r.seek(pos)
                chunk = r.read()
            now = time.monotonic()
            pos += len(chunk)
            lines = (rest + chunk).split(b"\n")
            rest = lines.pop()
            seen += [(l.split()[1].decode(), now) for l in lines if l.startswith(MARK)]
            if done:
                break
            time.sleep(0.01)
        end = time.monotonic()
    times = {no: (seen[i + 1][1] if i + 1 < len(seen) else end) - t for i, (no, t) in enumerate(seen)}
    programs: dict[str, Counter] = {no: Counter() for no, _ in seen}
    section = None
    for line in err.read_bytes().split(b"\n"):
        if line.startswith(MARK):
            section = line.split()[1].decode()
            continue
        hit = LOADED.match(line)
        # every process loads its own program once; the device host also loads
        # the kernel's, which is no start of a program
        name = hit.group(2).decode().rsplit("\\\\", 1)[-1].lower() if hit else None
        if name and section and name != "ntoskrnl.exe":
            programs[section][name] += 1
    return times, programs, out.read_bytes().decode("cp1252", "replace")


def _floors(m) -> dict:
    """The fewest programs sections 08 to 10 can start on this machine: one
    listing read by for /f, and one program per catalogue entry that is there (a kill per
    running entry; a stop and a delete per installed service; a kill per
    unprotected process row)."""
    from conftest import ROOT
    from duvscript.model import load

    cats = load(ROOT / "script").catalogues
    procs = [n for n, _ in m.processes() if n != "tasklist.exe"]
    running = sum(any(fnmatch(p.lower(), e.name.lower()) for p in procs) for e in cats["processes"].entries)
    r = m.run("C:\\windows\\system32\\reg.exe", "query", "HKLM\\SYSTEM\\CurrentControlSet\\Services")
    keys = {l.rsplit("\\", 1)[-1].strip().lower() for l in r.stdout.splitlines() if "\\Services\\" in l}
    services = sum(e.name.lower() in keys for e in cats["services"].entries)
    return {"08": LISTING + running, "09": LISTING + 2 * services}


def run(build: Path) -> None:
    from conftest import ROOT
    from machines import new_machine
    from simbench.machine import Kind
    from simbench.seeds import phase2

    reference = {no: next((ROOT / "tests" / "reference").glob(f"{no}-*.cmd")) for no in ("08", "09", "10")}
    result = {}
    for which, replace in (("before", reference), ("after", {})):
        m = new_machine(f"bench-run-{which}", Kind(profiles=("Public", "Alice")), phase2)
        m.settings(timeout__max_wait=0, notepad__close_after=1)
        m.boot()
        floors = _floors(m)
        times, programs, console = _timed(m, _script(replace))
        m.stop()
        passes = sum(1 for l in console.splitlines() if l.startswith("Removing file system ") and " pass " in l)
        result[which] = (times, programs, floors, passes)

    (tb, pb, _, _), (ta, pa, floors, passes) = result["before"], result["after"]
    sections = sorted(set(tb) | set(ta))
    print(f"{'section':8} {'before s':>9} {'after s':>8} {'ratio':>6}   {'before':>6} {'after':>6} "
          f"{'floor':>6}  programs started after (most first)")
    for no in sections:
        b, a = tb.get(no, 0.0), ta.get(no, 0.0)
        floor = floors.get(no)
        if no == "10":
            floor = LISTING + pa[no]["taskkill.exe"]
        ftxt = f"{floor:6d}" if floor is not None else ""
        top = ", ".join(f"{k} {v}" for k, v in pa.get(no, Counter()).most_common(4))
        print(f"{no:8} {b:9.2f} {a:8.2f} {a / b if b else 0:6.2f}   {sum(pb.get(no, {}).values()):6d} "
              f"{sum(pa.get(no, {}).values()):6d} {ftxt:>6}  {top}")
    for label, part in (("Phase 2", PHASE2), ("total", sections)):
        b, a = sum(tb.get(n, 0) for n in part), sum(ta.get(n, 0) for n in part)
        print(f"{label:8} {b:9.2f} {a:8.2f} {a / b:6.2f}   {sum(sum(pb.get(n, {}).values()) for n in part):6d} "
              f"{sum(sum(pa.get(n, {}).values()) for n in part):6d}")
    print(f"(floor: programs for 08-10, the fewest this machine allows; section 12 ran {passes} passes "
          f"through the carried tool)")

"""Browser reset: the section's time and the data it sets aside, with the
Chrome profile Default and the first Firefox profile each holding 10 MB and
then 500 MB of cache. Chrome's backup is a rename; Firefox's Profiles is
renamed and copied back whole (by the carried tool), so its cost grows with
its size. The section runs as in a run, with the opening and closing
sections and the tool; their cost is the same at both sizes. Figures only."""
from __future__ import annotations

import os
import time
from pathlib import Path

SIZES_MB = (10, 500)


def _size(p: Path) -> int:
    return sum(f.stat().st_size for f in p.rglob("*") if f.is_file())


def run(build: Path) -> None:
    from machines import FRAME, new_machine, run as run_sections
    from simbench.browsers import chrome, chrome_data, firefox, firefox_data
    from simbench.machine import Kind
    rows = []
    for mb in SIZES_MB:
        m = new_machine(f"bench-browsers{mb}", Kind())
        user = m.kind.user
        chrome(m, size=mb << 20)
        firefox(m, size=mb << 20)
        m.settings(timeout__max_wait=0, notepad__close_after=1)
        m.boot()
        t0 = time.monotonic()
        run_sections(m, "/s", sections=FRAME + ("20",), boot=False, timeout=3600)
        seconds = time.monotonic() - t0
        m.stop()
        aside_c = _size(m.path(f"{chrome_data(user)}\\Default_Infected"))
        aside_f = _size(m.path(f"{firefox_data(user)}\\Profiles2"))
        copied = _size(m.path(f"{firefox_data(user)}\\Profiles"))
        rows.append((mb, aside_c, aside_f, copied, seconds))
        os.system(f"rm -rf '{m.root}'")          # half a gigabyte a machine: not kept
    print("cache per browser | Chrome set aside | Firefox set aside | Firefox copied back | seconds")
    for mb, c, f, copied, s in rows:
        print(f"{mb:>14} MB | {c / 2**20:>13.1f} MB | {f / 2**20:>14.1f} MB | {copied / 2**20:>16.1f} MB |"
              f" {s:>7.2f}")
    (m1, _, f1, _, s1), (m2, _, f2, _, s2) = rows[0], rows[-1]
    print(f"growth: {(s2 - s1) / ((f2 - f1) / 2**20) * 100:.2f} s per 100 MB of Firefox profiles "
          f"(Chrome's set-aside is a rename: no cost by size)")

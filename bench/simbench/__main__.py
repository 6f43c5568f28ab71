"""Simulated Windows machines for trying DUV by hand and for the tests.

  python3 -m simbench [--build DIR] new DIR [--version 10] [--bits 64] [--safe-mode]
                      [--profile NAME]... [--move FOLDER=C:\\PATH]... [--hob [--no-hob-progs]]
                      [--no-shell] [--seed demo] [--interpreter wine8] [--lane 64]
  python3 -m simbench [--build DIR] duv DIR [ARG...]   run DUV.exe as the user would
  python3 -m simbench run DIR PROGRAM [ARG...]          run any program in the machine
  python3 -m simbench diff DIR                          what changed since the machine was made
  python3 -m simbench stop DIR                          end every program of the machine
  python3 -m simbench [--build DIR] demo [--keep DIR] [--lane 64]   the demonstration run
  python3 -m simbench [--build DIR] host                what kind of host this is: its lane and
                                                        what one process start costs in each half
                                                        (the templates made first where missing)
  python3 -m simbench [--build DIR] template win64|win32   make one template where missing

Exit codes printed are the whole codes Windows gives (3010, where the host
alone would see 3010 modulo 256, 194). Every command that starts a machine's
programs ends them before it returns, except `new` of a seed that leaves the
machine up with its programs running (`phase2`): `duv`, `run` or `stop` end
them.
"""
from __future__ import annotations

import argparse
import json
import os
import subprocess
import sys
import time
from pathlib import Path

from .bench import Bench
from .machine import VERSIONS, Diff, Kind, Machine
from .seeds import SEEDS
from .template import timing
from .wine import host_lane, host_runs_32bit

# What a maintainer must know when reading a demo run (the tests name each one).
DIVERGENCES = [
    "the countdown is shortened to 1 s by a bench setting (the journal keeps the 10 s asked for)",
    "Wine's folder pattern *ei also matches names that do not end in ei "
    "(e.g. Common Files\\Microsoft Shared); Windows matches by the end of the name",
    "Wine 10's cmd leaves a file CMDxxxx.tmp in %TEMP% for each pipe; Windows pipes leave none",
]
ONLY64 = "everything runs as 64-bit programs here (no 32-bit support on this host): no SysWOW64/Sysnative"
LANE64 = ("the 64-bit lane: DUV.exe built as a 64-bit program runs the script in a 64-bit interpreter, "
          "the 32-bit view's variables imitated: no SysWOW64/Sysnative")
DEFAULT_BUILD = Path(__file__).resolve().parents[2] / "build"


# What each exit code of DUV.exe says (launcher/launcher.h names them).
EXIT_CODES = {
    0: "complete",
    3010: "complete; restart Windows to finish the network reset",
    1: "the name check failed",
    2: "stopped before any change",
    3: "the command interpreter could not be started",
    4: "the script ended early",
    5: "another run is under way; nothing changed",
}
# The bench's starter: it starts a program and writes its whole exit code
# where the bench reads it (the host sees a code modulo 256 only).
STARTER = "C:\\SimBench\\starter.exe"
NO_CHANGES = "C:\\SimBench\\no-changes.txt"
EXIT_CODE = "C:\\SimBench\\exit-code.txt"


def exit_code(code: int | None) -> str:
    """An exit code as a reader takes it: the code, and what it says."""
    meaning = EXIT_CODES.get(code) if code is not None else "none: the program did not end by itself"
    return f"{code} ({meaning})" if meaning else str(code)


def _new(args, bench: Bench) -> Machine:
    kind = Kind(bits=args.bits, version=args.version, safe_mode=args.safe_mode,
                profiles=tuple(args.profile or ("Public",)), hob=args.hob,
                hob_progs=not args.no_hob_progs, shell=not args.no_shell,
                interpreter=args.interpreter, view=LANES[args.lane],
                moved=tuple(tuple(m.split("=", 1)) for m in (args.move or ())))
    t0 = time.monotonic()
    m = bench.machine(Path(args.dir), kind, SEEDS.get(args.seed))
    (m.root / "before.json").write_text(json.dumps(m.snapshot()))
    t = m.template
    view = ("with its 32-bit half" if t["wow64"] else "a 32-bit Windows" if t["arch"] == "win32"
            else "64-bit programs only")
    print(f"machine {kind.label()} ({view}, {m.interpreter} interpreter) ready in "
          f"{time.monotonic() - t0:.2f} s: {m.root}")
    return m


def run_whole(m: Machine, bench: Bench, win: str, *argv: str, timeout: float = 900):
    """Run the program WIN (a C: path) from its folder through the bench's
    starter; the result's returncode is the whole code Windows gives (the host
    sees a code modulo 256 only: 3010 arrives as 194)."""
    bits = 32 if m.real_32bit_view else 64
    m.put(STARTER, bench.standins[bits].joinpath("starter.exe").read_bytes())
    m.put(NO_CHANGES)
    m.path(EXIT_CODE).unlink(missing_ok=True)
    r = m.run(STARTER, NO_CHANGES, win, *argv, cwd=win.rsplit("\\", 1)[0], timeout=timeout)
    if m.exists(EXIT_CODE):
        r.returncode = int(m.read(EXIT_CODE).strip())
    return r


def _duv(m: Machine, bench: Bench, argv: list[str], watch=None):
    """Run DUV.exe as the user would; `watch(m)` looks at the machine before and
    after, while it is still up. The machine is stopped at the end, whatever
    happened. The result's returncode is the whole code Windows gives, as the
    bench's starter recorded it."""
    try:
        win = m.install_launcher(bench.launcher(machine=m))
        m.settings(timeout__max_wait=1, notepad__close_after=2)
        m.boot()
        if watch:
            watch(m, "before")
        r = run_whole(m, bench, win, *argv)
        time.sleep(0.5)
        if watch:
            watch(m, "after")
    finally:
        m.stop()
    return r


def _diff(m: Machine) -> Diff:
    before = json.loads((m.root / "before.json").read_text())
    return Diff.of({k: tuple(v) for k, v in before.items()}, m.snapshot())


def _browsers(m: Machine) -> dict:
    from .browsers import chrome_data, firefox_data, tree
    user = m.kind.user
    return {"Chrome User Data": tree(m, chrome_data(user)), "Firefox": tree(m, firefox_data(user))}


def _show_browsers(views: dict) -> None:
    """Each browser's folder at each moment: its top entries, with the number of
    files and folders below each and how many are hidden, system, read-only."""
    first = next(iter(views.values()))
    for browser in first:
        print(f"\n== {browser} of the user")
        for when, view in views.items():
            t = view[browser]
            same = " (identical to before the run: tree, bytes, attributes)" \
                if when != "before the run" and t == first[browser] else ""
            print(f"   {when}{same}:")
            for top in sorted({k.split("\\")[0] for k in t}, key=str.lower):
                below = [v for k, v in t.items() if k.startswith(top + "\\")]
                if not below:
                    print(f"      {top}")
                    continue
                attrs = "".join(v[-1] for v in below)
                print(f"      {top + chr(92):24} {len(below):3} entries, {attrs.count('H')} hidden, "
                      f"{attrs.count('S')} system, {attrs.count('R')} read-only")


def describe(build: Path) -> None:
    """What was built: the file users get and the script it carries."""
    exe = build / "shipping" / "duv" / "DUV.exe"
    text = (build / "shipping" / "DUV.txt").read_bytes()
    line = f"== {exe}: {exe.stat().st_size:,} bytes"
    try:
        import pefile
        pe = pefile.PE(str(exe), fast_load=False)
        kind = "PE32" if pe.OPTIONAL_HEADER.Magic == 0x10B else "PE32+"
        cpu = {0x14C: "i386", 0x8664: "x86-64"}.get(pe.FILE_HEADER.Machine, hex(pe.FILE_HEADER.Machine))
        sub = {3: "console"}.get(pe.OPTIONAL_HEADER.Subsystem, str(pe.OPTIONAL_HEADER.Subsystem))
        strings = {k.decode(): v.decode() for t in pe.FileInfo[0] if t.Key == b"StringFileInfo"
                   for st in t.StringTable for k, v in st.entries.items()}
        line += f", {kind} {cpu} {sub}, {strings.get('ProductName')} build {strings.get('ProductVersion')}"
    except Exception as err:  # the demo still runs without pefile
        line += f" ({err.__class__.__name__} reading its headers)"
    print(line)
    lines = text.count(b"\n") + 1
    print(f"   embedded script: {len(text):,} bytes, {lines:,} lines")


RECORD = "C:\\DUV\\Removed.txt"


def _show_record(m: Machine, console: str, limit: int = 40) -> None:
    """The record of what the run removed, one item a line (kind, result,
    item), and the counts the console showed at the end of the run."""
    print(f"\n== {RECORD}, the record of what the run removed (tab-separated)")
    if not m.exists(RECORD):
        print("   (missing)")
        return
    rows = [l.split("\t") for l in m.read(RECORD).splitlines() if l]
    head, rows = rows[0], rows[1:]
    width = max([len(head[0])] + [len(r[0]) for r in rows])
    result = max([len(head[2]) if len(head) > 2 else 6] + [len(r[2]) for r in rows if len(r) > 2])
    for row in [head] + rows[:limit]:
        kind, item, res, where = (row + ["", "", "", ""])[:4]
        where = f"  -> {where}" if where and row is not head else ""
        print(f"   {kind:{width}}  {res:{result}}  {item}{where}")
    if len(rows) > limit:
        print(f"   ... {len(rows) - limit} more lines")
    counts = [l for l in console.replace("\r\n", "\n").split("\n") if "C:\\DUV\\Removed.txt" in l]
    if counts:
        print(f"   console at the end of the run: {counts[-1]}")


# The removed folder the demo puts back with the restore tool.
QUARANTINED = "C:\\ProgramData\\relevantknowledge"


def _tree_with_times(m: Machine, win: str) -> str:
    """One hash of a folder's tree: every name, kind, content, attributes and
    modification time (to the 100 ns Windows keeps)."""
    import hashlib
    import os
    from .browsers import attributes
    root = m.path(win)
    if not root.is_dir():
        return ""
    h = hashlib.sha256()
    for here, dirs, files in sorted(os.walk(root)):
        for name in sorted(dirs) + sorted(files):
            p = Path(here) / name
            data = p.read_bytes() if p.is_file() else b""
            h.update(f"{p.relative_to(root)}|{p.is_dir()}|{attributes(p)}|{p.stat().st_mtime_ns // 100}|".encode())
            h.update(hashlib.sha256(data).digest())
    h.update(f"{attributes(root)}|{root.stat().st_mtime_ns // 100}".encode())
    return h.hexdigest()


def _show_quarantine(m: Machine, win: str, before: str) -> None:
    """The restore tool lists the run's quarantine and puts one removed folder
    back; its tree is compared with the one before the run."""
    print(f"\n== C:\\DUV\\Restore.bat: what the run keeps in C:\\DUV\\Quarantine, and {win} put back")
    listing = m.run("C:\\windows\\system32\\cmd.exe", "/c", "C:\\DUV\\Restore.bat", cwd="C:\\DUV").stdout
    lines = listing.replace("\r\n", "\n").strip().split("\n")
    print("\n".join("   " + l for l in lines[:12]))
    if len(lines) > 12:
        print(f"   ... {len(lines) - 12} more lines")
    gone = not m.exists(win)
    number = next((l.split("\t")[0].strip() for l in lines if l.split("\t")[2:3] == [win]), None)
    if number is None:
        print(f"   {win} is not in the quarantine")
        m.stop()
        return
    out = m.run("C:\\windows\\system32\\cmd.exe", "/c", "C:\\DUV\\Restore.bat", number, cwd="C:\\DUV").stdout
    m.stop()
    print(f"   Restore.bat {number}: {out.strip()}")
    after = _tree_with_times(m, win)
    print(f"   {win}: removed by the run: {'yes' if gone else 'no'}; after the restore "
          f"{'identical to before the run' if after == before else 'DIFFERENT from before the run'} "
          f"(names, contents, attributes, times: {after[:16]})")
DEMO_MACHINE = ["--version", "10", "--bits", "64", "--profile", "Public", "--profile", "Alice",
                "--seed", "phase2"]


def demo(bench: Bench, keep: Path, lane: str = "32") -> int:
    """The demonstration run; every program of its machine is ended when it
    returns, whatever happened (the machine's files stay for inspection)."""
    describe(bench.build)
    print("== A 64-bit Windows 10 PC with two user profiles, unwanted programs running,"
          " unwanted services, start-up entries, temporary files, Chrome and Firefox data")
    # The machine is made by `new` itself, from its own parser: an option
    # `new` gains reaches the demo with its default.
    args = parser().parse_args(["new", str(keep), *DEMO_MACHINE, "--lane", lane])
    m = _new(args, bench)
    try:
        return _demo_run(m, bench)
    finally:
        m.stop()


def _demo_run(m: Machine, bench: Bench) -> int:
    from .seeding import service_states
    from .seeds import PHASE2_SERVICES
    seen = {}

    def watch(m, when):
        seen[when] = (sorted({n for n, _ in m.processes()} - {"tasklist.exe"}, key=str.lower),
                      service_states(m, *PHASE2_SERVICES))

    from .browsers import browsers as browser_data
    browser_data(m)
    views = {"before the run": _browsers(m)}
    before_tree = _tree_with_times(m, QUARANTINED)
    print("\n== DUV.exe /s, started from the user's Downloads folder")
    r = _duv(m, bench, ["/s"], watch)
    print(f"   ended with exit code {exit_code(r.returncode)} after {r.seconds:.1f} s")
    d = _diff(m)
    # The quarantine shows as one folder (the restore tool lists it below).
    d = Diff([x for x in d.added if not x.lower().startswith(("c:\\windows\\", "c:\\duv\\quarantine\\"))],
             [x for x in d.removed],
             [x for x in d.changed if not x.lower().startswith("c:\\windows\\")])
    (p0, s0), (p1, s1) = seen["before"], seen["after"]
    print("\n== Running programs before -> after")
    print(f"   ended:   {', '.join(p for p in p0 if p not in p1) or '-'}")
    print(f"   running: {', '.join(p for p in p1) or '-'}")
    print("\n== Services before -> after")
    for name in PHASE2_SERVICES:
        print(f"   {name:34} {s0.get(name)!s:>10} -> {s1.get(name)}")
    print("\n== What changed on drive C: (- removed, + added, ~ changed)")
    print(d.report(limit=25))
    views["after the run"] = _browsers(m)
    for tool in ("RevertChrome", "RevertFirefox"):
        m.run("C:\\windows\\system32\\cmd.exe", "/c", f"C:\\DUV\\{tool}.bat", input="\r\n" * 4,
              cwd="C:\\DUV")
        m.stop()
    views["after RevertChrome.bat and RevertFirefox.bat"] = _browsers(m)
    _show_browsers(views)
    for name in ("C:\\DUV\\DUV.txt", "C:\\DUV\\info.txt"):
        print(f"\n== {name}")
        text = m.read(name) if m.exists(name) else "(missing)"
        lines = text.splitlines()
        print("\n".join("   " + l for l in lines[:40]))
        if len(lines) > 40:
            print(f"   ... {len(lines) - 40} more lines")
    _show_record(m, r.stdout)
    _show_quarantine(m, QUARANTINED, before_tree)
    print("\n== Known differences of this simulated machine from Windows")
    for note in DIVERGENCES + ([] if m.real_32bit_view else [ONLY64 if m.kind.view == "real" else LANE64]):
        print(f"   - {note}")
    print(f"\n== The machine stays for inspection: {m.root}")
    print(f"   python3 -m simbench diff {m.root}    (with PYTHONPATH=bench)")
    return 0


def host(bench: Bench) -> None:
    """One line on the host's kind, made from the templates (made here when
    missing). Where the host gives two processors, the 32-bit template is made
    on the second while the 64-bit one is made on the first: each is pinned to
    one, and one alone left the other idle (a minute on an emulated host)."""
    arches = ["win64"] + (["win32"] if host_runs_32bit() else [])
    cpus = sorted(os.sched_getaffinity(0))
    beside = None
    if len(arches) == 2 and len(cpus) >= 2:
        beside = subprocess.Popen([sys.executable, "-m", "simbench", "--build", str(bench.build), "template", "win32"],
                                  env={**os.environ, "SIMBENCH_CPU": str(cpus[1])})
    figures = {}
    try:
        for arch in arches:
            if arch == "win32" and beside and beside.wait():
                raise SystemExit(f"the 32-bit template could not be made (exit code {beside.returncode})")
            bench.template(arch, log=lambda line: None)
            figures.update({f"{arch} {k}": v for k, v in timing(bench.template_dir(arch)).items()})
    finally:
        if beside:      # never left making a template after this command ended
            beside.wait()
    starts = ", ".join(f"{k.split()[1][5:]}-bit process start {v:.2f} s ({k.split()[0]} machine)"
                       for k, v in figures.items())
    print(f"host: {host_lane()}; {starts}")


# The lanes of a machine (see docs/bench.md, "Two lanes"): "32" runs the shipping
# 32-bit DUV.exe and its 32-bit interpreter where the host runs 32-bit
# programs; "64" the same launcher source and script in 64-bit programs, the
# 32-bit view's variables imitated.
LANES = {"32": "real", "64": "imitated"}


def parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(prog="simbench", description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", type=Path, default=DEFAULT_BUILD)
    sub = p.add_subparsers(dest="cmd", required=True)
    n = sub.add_parser("new")
    n.add_argument("dir")
    n.add_argument("--bits", type=int, choices=(32, 64), default=64)
    n.add_argument("--version", choices=sorted(VERSIONS), default="10")
    n.add_argument("--safe-mode", action="store_true")
    n.add_argument("--profile", action="append")
    n.add_argument("--move", action="append", metavar="FOLDER=C:\\PATH",
                   help="move a user's shell folder (Desktop, Personal, Start Menu, Programs, Startup, "
                        "AppData, Local AppData) to a folder of C:")
    n.add_argument("--hob", action="store_true")
    n.add_argument("--no-hob-progs", action="store_true")
    n.add_argument("--no-shell", action="store_true")
    n.add_argument("--seed", choices=sorted(SEEDS))
    n.add_argument("--interpreter", choices=("wine10", "wine8"), default="wine10")
    n.add_argument("--lane", choices=sorted(LANES), default="32",
                   help="32: the shipping 32-bit DUV.exe where the host runs 32-bit programs; "
                        "64: the 64-bit build, the 32-bit view imitated (cheaper where 32-bit "
                        "programs are emulated)")
    d = sub.add_parser("duv")
    d.add_argument("dir")
    d.add_argument("args", nargs="*")
    r = sub.add_parser("run")
    r.add_argument("dir")
    r.add_argument("program")
    r.add_argument("args", nargs=argparse.REMAINDER)
    f = sub.add_parser("diff")
    f.add_argument("dir")
    s = sub.add_parser("stop")
    s.add_argument("dir")
    dm = sub.add_parser("demo")
    dm.add_argument("--keep", type=Path, default=DEFAULT_BUILD / "demo-machine")
    dm.add_argument("--lane", choices=sorted(LANES), default="32")
    sub.add_parser("host")
    t = sub.add_parser("template", help="make the template of ARCH when missing or out of date")
    t.add_argument("arch", choices=("win64", "win32"))
    return p


def main(argv=None) -> int:
    p = parser()
    args = p.parse_args(argv)
    bench = Bench(args.build)

    if args.cmd == "new":
        _new(args, bench)
    elif args.cmd == "duv":
        m = Machine(Path(args.dir))
        res = _duv(m, bench, args.args)
        sys.stdout.write(res.stdout)
        print(f"[exit code {exit_code(res.returncode)}]")
        print(_diff(m).report())
    elif args.cmd == "run":
        # This command's own exit status is the program's code as the host
        # sees it (modulo 256).
        m = Machine(Path(args.dir))
        try:
            res = m.run(args.program, *args.args)
        finally:
            m.stop()
        sys.stdout.write(res.stdout)
        sys.stderr.write(res.stderr)
        return res.returncode or 0
    elif args.cmd == "diff":
        print(_diff(Machine(Path(args.dir))).report(limit=10**6))
    elif args.cmd == "stop":
        left = Machine(Path(args.dir)).stop()
        if left:
            print(f"still running: {'; '.join(left)}", file=sys.stderr)
            return 1
    elif args.cmd == "demo":
        return demo(bench, args.keep, args.lane)
    elif args.cmd == "host":
        host(bench)
    elif args.cmd == "template":
        bench.template(args.arch, log=lambda line: None)
    return 0


if __name__ == "__main__":
    sys.exit(main())

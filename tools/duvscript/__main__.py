"""python3 -m duvscript {assemble OUT | lint | format [--check] | tool-catalogue OUT} [--root script/]"""
from __future__ import annotations

import argparse
import sys
from pathlib import Path

from . import fmt
from .assemble import assemble
from .lint import lint
from .model import SourceError, load


def main(argv=None) -> int:
    p = argparse.ArgumentParser(prog="duvscript", description=__doc__)
    p.add_argument("--root", type=Path, default=Path(__file__).resolve().parents[2] / "script")
    sub = p.add_subparsers(dest="cmd", required=True)
    a = sub.add_parser("assemble", help="lint, then write DUV.txt")
    a.add_argument("out", type=Path)
    sub.add_parser("lint", help="report problems in the sources")
    f = sub.add_parser("format", help="normalise the catalogue files")
    f.add_argument("--check", action="store_true", help="report, change nothing; exit 1 on a difference")
    t = sub.add_parser("tool-catalogue", help="write the catalogues the carried tool reads, as C++")
    t.add_argument("out", type=Path)
    args = p.parse_args(argv)

    if args.cmd == "tool-catalogue":
        from .toolcat import tool_catalogue
        text = tool_catalogue(args.root)
        args.out.parent.mkdir(parents=True, exist_ok=True)
        if not args.out.exists() or args.out.read_text(encoding="utf-8") != text:
            args.out.write_text(text, encoding="utf-8")
        return 0

    if args.cmd in ("lint", "assemble"):
        findings = lint(args.root)
        for item in findings:
            print(item, file=sys.stderr)
        if findings:
            print(f"lint: {len(findings)} problem(s)", file=sys.stderr)
            return 1
        if args.cmd == "lint":
            return 0
        try:
            data = assemble(load(args.root))
        except SourceError as err:
            print(err, file=sys.stderr)
            return 1
        args.out.parent.mkdir(parents=True, exist_ok=True)
        tmp = args.out.with_suffix(args.out.suffix + ".tmp")
        tmp.write_bytes(data)
        tmp.replace(args.out)
        return 0

    paths = sorted((args.root / "catalogues").glob("*.txt"))
    if args.check:
        diffs = fmt.check(paths)
        for d in diffs:
            sys.stdout.write(d)
        return 1 if diffs else 0
    for path in fmt.write(paths):
        print(f"formatted {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

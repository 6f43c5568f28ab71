"""Benchmarks: figures printed, nothing asserted. ./dev bench runs every
tests/bench_*.py module's run(build) in turn."""
import argparse
import importlib
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path[:0] = [str(HERE), str(HERE.parent / "tools"), str(HERE.parent / "bench")]


def main() -> int:
    p = argparse.ArgumentParser()
    p.add_argument("--build", type=Path, required=True)
    p.add_argument("only", nargs="*", help="names of bench_*.py modules to run")
    args = p.parse_args()
    import os
    os.environ["DUV_BUILD_DIR"] = str(args.build.resolve())
    for path in sorted(HERE.glob("bench_*.py")):
        if args.only and path.stem[len("bench_"):] not in args.only:
            continue
        print(f"== {path.stem[len('bench_'):]}")
        try:
            importlib.import_module(path.stem).run(args.build.resolve())
        finally:
            # Every machine the benchmark made is stopped, whatever happened.
            import leftovers
            left = leftovers.stop_all()
            if left:
                print("   still running after the benchmark's machines were stopped:\n"
                      + "\n".join(f"   {line}" for line in left))
        print()
    return 0


if __name__ == "__main__":
    sys.exit(main())

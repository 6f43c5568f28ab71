"""Normal form of a catalogue file: LF line ends, no trailing blanks, no runs of
empty lines, one empty line before each seam header, sorted seams in order.
`check` reports the files whose text would change."""
from __future__ import annotations

import difflib
from pathlib import Path

from .model import parse_catalogue, read_lines


def normalise(path: Path) -> str:
    lines = [l.rstrip() for l in read_lines(path)]
    cat = parse_catalogue(path)
    sorted_lines = {}
    for seam in cat.seams:
        if seam.order_key:
            entries = sorted(seam.entries, key=lambda e: seam.order_key(e.name))
            raw = [l for l in (lines[e.line - 1] for e in entries)]
            for e, text in zip(sorted(seam.entries, key=lambda e: e.line), raw):
                sorted_lines[e.line] = text
    out: list[str] = []
    for no, text in enumerate(lines, 1):
        text = sorted_lines.get(no, text)
        if text == "" and (not out or out[-1] == ""):
            continue
        if text.startswith("##") and out and out[-1] != "":
            out.append("")
        out.append(text)
    while out and out[-1] == "":
        out.pop()
    return "\n".join(out) + "\n"


def check(paths: list[Path]) -> list[str]:
    diffs = []
    for path in paths:
        old = path.read_text(encoding="utf-8")
        new = normalise(path)
        if old != new:
            diffs.append("".join(difflib.unified_diff(
                old.splitlines(True), new.splitlines(True), str(path), f"{path} (formatted)")))
    return diffs


def write(paths: list[Path]) -> list[Path]:
    changed = []
    for path in paths:
        new = normalise(path)
        if path.read_text(encoding="utf-8") != new:
            path.write_text(new, encoding="utf-8")
            changed.append(path)
    return changed

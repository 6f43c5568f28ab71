"""Checks on the script sources. Each finding names the file and line."""
from __future__ import annotations

import re
from dataclasses import dataclass
from pathlib import Path

from .assemble import encode
from .model import Catalogue, Line, SourceError, Sources, expand, load

# The command interpreter reads at most 8191 characters of one command line.
MAX_LINE = 8191
# Characters that would change the meaning of a command line around a name.
UNSAFE_IN_NAME = {'"': "a double quote", "%": "a percent sign", "^": "a caret",
                  "&": "an ampersand", "|": "a vertical bar", "<": "a less-than sign",
                  ">": "a greater-than sign", "\t": "a tab"}

# Within double quotes these stand for themselves.
QUOTED_SAFE = set("&|<>^")

_LABEL = re.compile(r"^\s*:(?!:)([^\s:+]+)")
_GOTO = re.compile(r"\bgoto\s+:?([^\s&|()]+)", re.IGNORECASE)
_CALL = re.compile(r"\bcall\s+:([^\s&|()]+)", re.IGNORECASE)


@dataclass(frozen=True, order=True)
class Finding:
    path: str
    line: int
    message: str

    def __str__(self) -> str:
        return f"{self.path}:{self.line}: {self.message}"


def lint_catalogue(cat: Catalogue) -> list[Finding]:
    found: list[Finding] = []
    seen: dict[str, object] = {}
    for seam in cat.seams:
        if not seam.entries:
            found.append(Finding(seam.path, seam.line, f"seam '{seam.title}' has no entries"))
        prev = None
        for e in seam.entries:
            if e.name != e.name.strip():
                found.append(Finding(e.path, e.line, f"blank at the start or end of {e.name!r}"))
            quoted = e.written().startswith('"')
            for ch, what in UNSAFE_IN_NAME.items():
                if quoted and ch in QUOTED_SAFE:
                    continue
                if ch in e.name:
                    found.append(Finding(e.path, e.line, f"{what} in {e.name!r} would break its command line"))
            try:
                e.name.encode(e.codepage)
            except UnicodeEncodeError as err:
                ch = e.name[err.start]
                found.append(Finding(e.path, e.line,
                                     f"character {ch!r} (U+{ord(ch):04X}) has no byte in {e.codepage}"))
            if seam.bare and e.needs_quotes():
                found.append(Finding(e.path, e.line,
                                     f"{e.name!r} needs double quotes but seam '{seam.title}' is [bare]"))
            key = e.name.casefold()
            if key in seen:
                first = seen[key]
                found.append(Finding(e.path, e.line,
                                     f"duplicate of line {first.line} {first.name!r} (letter case ignored)"))
            else:
                seen[key] = e
            key_of = seam.order_key
            if key_of and prev is not None and key_of(e.name) < key_of(prev.name):
                found.append(Finding(e.path, e.line,
                                     f"out of order in sorted seam '{seam.title}': {e.name!r} belongs before {prev.name!r}"))
            prev = e
    return found


def lint_lines(lines: list[Line]) -> list[Finding]:
    found: list[Finding] = []
    labels: dict[str, Line] = {}
    for ln in lines:
        try:
            data = encode(ln)
        except SourceError as err:
            found.append(Finding(err.path, err.line, err.message))
            data = ln.text.encode(ln.codepage, "replace")
        if len(data) > MAX_LINE:
            found.append(Finding(ln.path, ln.line, f"line of {len(data)} characters; cmd reads at most {MAX_LINE}"))
        if "\t" in ln.text and not ln.text.startswith("ECHO #"):
            found.append(Finding(ln.path, ln.line, "tab outside the banner"))
        if "1,2>nul" in ln.text.replace(" ", "").lower():
            found.append(Finding(ln.path, ln.line,
                                 "'1,2>nul' hands the command an extra argument 1; write '2>nul'"))
        m = _LABEL.match(ln.text)
        if m:
            key = m.group(1).lower()
            if key in labels:
                first = labels[key]
                found.append(Finding(ln.path, ln.line,
                                     f"label :{m.group(1)} already defined at {first.path}:{first.line}"))
            else:
                labels[key] = ln
    for ln in lines:
        if ln.text.lstrip().upper().startswith(("REM ", "::", "ECHO ")) or ln.text.lstrip().upper() == "REM":
            continue
        for rx in (_GOTO, _CALL):
            for m in rx.finditer(ln.text):
                target = m.group(1).lower()
                if target == "eof":
                    continue
                if target not in labels:
                    found.append(Finding(ln.path, ln.line, f"jump to :{m.group(1)}, which no line defines"))
                elif labels[target].section != ln.section:
                    found.append(Finding(ln.path, ln.line,
                                         f"jump to :{m.group(1)} leaves the section (defined in {labels[target].path})"))
    if not lines or lines[-1].text != "exit":
        where = lines[-1] if lines else None
        found.append(Finding(where.path if where else "script", where.line if where else 0,
                             "the script's last line must be 'exit'"))
    return found


def lint(src: Sources | Path) -> list[Finding]:
    if not isinstance(src, Sources):
        try:
            src = load(Path(src))
        except SourceError as err:
            return [Finding(err.path, err.line, err.message)]
    found: list[Finding] = []
    for cat in src.catalogues.values():
        found += lint_catalogue(cat)
    try:
        lines = expand(src)
    except SourceError as err:
        return sorted(found + [Finding(err.path, err.line, err.message)])
    found += lint_lines(lines)
    return sorted(set(found))

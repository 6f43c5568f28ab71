"""DUV.txt from the script sources: code page 1252 (one entry in GBK), CR LF
between lines, no line end after the final line."""
from __future__ import annotations

from pathlib import Path

from .model import Line, SourceError, Sources, expand, load


def encode(line: Line) -> bytes:
    try:
        data = line.text.encode(line.codepage)
    except UnicodeEncodeError as err:
        ch = line.text[err.start]
        raise SourceError(line.path, line.line,
                          f"character {ch!r} (U+{ord(ch):04X}) has no byte in {line.codepage}") from None
    if b"\0" in data:
        raise SourceError(line.path, line.line, "zero byte in line")
    return data


def assemble_lines(lines: list[Line]) -> bytes:
    return b"\r\n".join(encode(line) for line in lines)


def assemble(src: Sources | Path) -> bytes:
    if not isinstance(src, Sources):
        src = load(Path(src))
    return assemble_lines(expand(src))

"""Edits of a stopped prefix's registry files (user.reg, system.reg). Wine reads
a key that stands twice as one key, so settings are appended as new sections."""
from __future__ import annotations

from pathlib import Path


def _quote(s: str) -> str:
    return s.replace("\\", "\\\\").replace('"', '\\"')


def append(path: Path, key: str, values: dict) -> None:
    lines = [f"\n[{_quote(key)}] 0"]
    for name, value in values.items():
        if isinstance(value, int):
            lines.append(f'"{_quote(name)}"=dword:{value:08x}')
        else:
            lines.append(f'"{_quote(name)}"="{_quote(value)}"')
    with open(path, "a", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")

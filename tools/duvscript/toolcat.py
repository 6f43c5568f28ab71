"""The catalogues the carried tool reads, as C++: the folder catalogue, every
entry in Unicode (the one stored in code page 936 too), with the kind the
folder removal gives it (listed, short-shaped, path, the 936 name); the
shortcut catalogue, its names in order. Each path component as Windows reads
it from a command line (a leading .\\ and trailing dots and blanks dropped)."""
from __future__ import annotations

from pathlib import Path

from .model import entry_kind, parse_catalogue

KIND_LETTER = {"listed": "l", "short": "s", "path": "p", "gbk": "g"}


def as_windows_reads(name: str) -> str:
    parts = [p.rstrip(". ") for p in name.split("\\") if p != "."]
    return "\\".join(parts)


def tool_catalogue(root: Path) -> str:
    cat = parse_catalogue(root / "catalogues" / "folders.txt")
    seen, rows = set(), []
    for e in cat.entries:
        name = as_windows_reads(e.name)
        if not name or name.lower() in seen:
            continue
        seen.add(name.lower())
        rows.append(f'    {{L{wide(name)}, \'{KIND_LETTER[entry_kind(e)]}\'}},')
    shortcuts, names = [], set()
    for e in parse_catalogue(root / "catalogues" / "shortcuts.txt").entries:
        name = as_windows_reads(e.name)
        if name and name.lower() not in names:
            names.add(name.lower())
            shortcuts.append(f"    L{wide(name)},")
    return ("// Made at build time from script/catalogues/folders.txt and shortcuts.txt\n"
            "// (tools/duvscript/toolcat.py).\n"
            '#include "tool.h"\n\nnamespace duvtool {\n\nconst CatalogueEntry kFolderCatalogue[] = {\n'
            + "\n".join(rows) + "\n};\nconst size_t kFolderCatalogueSize = sizeof kFolderCatalogue / "
            "sizeof kFolderCatalogue[0];\n\nconst wchar_t* const kShortcutCatalogue[] = {\n"
            + "\n".join(shortcuts) + "\n};\nconst size_t kShortcutCatalogueSize = sizeof kShortcutCatalogue / "
            "sizeof kShortcutCatalogue[0];\n\n}  // namespace duvtool\n")


def wide(name: str) -> str:
    """A C wide string literal of NAME: characters outside printable ASCII as
    \\x escapes, each ended so that a following hex digit is not taken in."""
    pieces, cur = [], ""
    for ch in name:
        units = [ord(ch)] if ord(ch) < 0x10000 else [0xD800 + ((ord(ch) - 0x10000) >> 10),
                                                     0xDC00 + ((ord(ch) - 0x10000) & 0x3FF)]
        if 32 <= ord(ch) < 127:
            cur += "\\" + ch if ch in '\\"' else ch
        else:
            for u in units:
                cur += "\\x%04x" % u
                pieces.append(cur)
                cur = ""
    pieces.append(cur)
    return '"' + '" L"'.join(pieces) + '"'

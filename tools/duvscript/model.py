"""Reading the script sources.

Layout of script/:
  values.txt          NAME VALUE lines; @@NAME@@ in a section line is replaced by VALUE
  sections/NN-*.cmd   one file per section, in file-name order; UTF-8, batch lines
  catalogues/*.txt    one file per catalogue; UTF-8, one entry per line

Catalogue files:
  # text              a comment
  ## title [flags]    starts a seam; flags in brackets:
                        [sorted]  entries stand in plain alphabetical order (sort_key)
                        [wordsorted]  entries stand in word order: hyphens ignored
                                  (word_sort_key)
                        [codesorted]  entries stand in ascending order of their
                                  character codes, as stored (code_sort_key)
                        [quoted]  every entry is written in double quotes
                        [bare]    no entry is written in double quotes (so none may need them)
  gbk:NAME            an entry stored in code page 936 instead of 1252; its line is
                      read in that code page only, so the assembler writes it between
                      a switch of the console to code page 936 and one back to 1252
                      (CODEPAGE_SWITCH)
  NAME                an entry; double quotes are added when it holds a blank or a comma

Section directives (lines that begin with @@; they never reach the script):
  @@# text                    a maintainer's note
  @@each CATALOGUE: TEMPLATE  one line per entry; {NAME} is the entry as the seam
                              writes it (quoted or not), {BARE} the entry without quotes
                              {FIND} the text that finds the entry in a lookup list
                              (names that each begin and end with /; see find_text)
  @@each CATALOGUE/SEAM: TEMPLATE
                              the same for the entries of the seams titled SEAM only
                              (when one list needs two line forms in catalogue order)
  @@repeat CATALOGUE[/SEAM]: TEXT
                              TEXT once per entry, unchanged; it holds neither {NAME}
                              nor {BARE} (a closing parenthesis per nested test, say)
  @@each CATALOGUE[/SEAM][KIND]: TEMPLATE
                              the same for the entries of one kind only (see entry_kind:
                              listed, short, path, gbk); a section that picks kinds of a
                              catalogue must pick every kind its entries have. {WAY} is
                              the folders on the way to a path entry, each in double
                              quotes: "a" "a/b" for a/b/c, written with backslashes (a
                              leading dot folder is kept in the paths, the dot alone is
                              not a folder on the way)
  @@pack CATALOGUE[/SEAM][KIND] ITEM: TEMPLATE
                              as few lines as the line length allows: {ITEMS} is ITEM
                              (with {NAME} or {BARE}) for entry after entry, joined by
                              blanks (the entries of another code page on lines of their
                              own, between switches). Every entry must be one that a folder can be named
                              with, ITEM included (an item "N.{BARE}" makes the folder N.name)
"""
from __future__ import annotations

import re
from dataclasses import dataclass, field
from pathlib import Path

SCRIPT_CODEPAGE = "cp1252"
GBK_CODEPAGE = "gbk"
GBK_PREFIX = "gbk:"
SEAM_FLAGS = {"sorted", "wordsorted", "codesorted", "quoted", "bare"}
WINDOWS_CODEPAGES = {SCRIPT_CODEPAGE: 1252, GBK_CODEPAGE: 936}
# The interpreter reads each line of the script in the console's code page at the
# moment it reads the line. The folder-removal section switches the console to
# 1252 for the catalogues; a line stored in another code page is read in that one.
CODEPAGE_SWITCH = "%SystemRoot%\\System32\\chcp.com {codepage} >nul 2>nul"


class SourceError(Exception):
    def __init__(self, path: Path | str, line: int, message: str):
        super().__init__(f"{path}:{line}: {message}")
        self.path, self.line, self.message = str(path), line, message


@dataclass(frozen=True)
class Entry:
    name: str          # the folder, file or service name as written, without quotes
    codepage: str      # cp1252, or gbk for the one entry marked gbk:
    seam: "Seam"
    path: str
    line: int

    def needs_quotes(self) -> bool:
        return " " in self.name or "," in self.name

    def written(self) -> str:
        """The entry as it stands on its command line."""
        if self.seam.quoted or self.needs_quotes():
            return f'"{self.name}"'
        return self.name


@dataclass(eq=False)
class Seam:
    title: str
    flags: frozenset
    path: str
    line: int
    entries: list = field(default_factory=list)

    @property
    def order_key(self):
        """The sort key of a sorted seam, or None."""
        if "codesorted" in self.flags:
            return code_sort_key
        if "wordsorted" in self.flags:
            return word_sort_key
        if "sorted" in self.flags:
            return sort_key
        return None

    @property
    def quoted(self) -> bool:
        return "quoted" in self.flags

    @property
    def bare(self) -> bool:
        return "bare" in self.flags


@dataclass
class Catalogue:
    name: str
    path: str
    seams: list

    @property
    def entries(self) -> list:
        return [e for s in self.seams for e in s.entries]


def _group(name: str) -> int:
    first = name[:1]
    return 1 if first.isdigit() else 2 if first.isalpha() else 0


def sort_key(name: str):
    """Plain alphabetical order: letter case ignored; names that begin with
    punctuation (a dot, underscore, brace, tilde) first, then digits, then
    letters; after the first character, plain character order."""
    return (_group(name), name.lower())


def word_sort_key(name: str):
    """Word order, as Windows lists names: letter case and hyphens ignored, and at
    every position punctuation before digits before letters. Names equal under
    it keep the order they stand in."""
    def rank(c: str) -> int:
        return 2 if c.isalpha() else 1 if c.isdigit() else 0
    return (_group(name), [(rank(c), c) for c in name.lower() if c != "-"])


def code_sort_key(name: str) -> bytes:
    """Ascending character codes of the name as the script stores it (code page
    1252); letter case counts."""
    return name.encode(SCRIPT_CODEPAGE, "replace")


_SEAM = re.compile(r"^##\s+(?P<title>.*?)\s*(?P<flags>(\[[a-z]+\]\s*)*)$")


def read_lines(path: Path) -> list[str]:
    data = path.read_bytes()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as err:
        line = data[: err.start].count(b"\n") + 1
        raise SourceError(path, line, "not valid UTF-8") from None
    if "\r" in text:
        raise SourceError(path, text[: text.index("\r")].count("\n") + 1,
                          "carriage return in source (the build adds CR LF itself)")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def parse_catalogue(path: Path, display: str | None = None) -> Catalogue:
    display = display or str(path)
    seams: list[Seam] = []
    for no, raw in enumerate(read_lines(path), 1):
        if raw.startswith("##"):
            m = _SEAM.match(raw)
            if not m or not m.group("title"):
                raise SourceError(display, no, "malformed seam header; expected '## title [flag]...'")
            flags = frozenset(re.findall(r"\[([a-z]+)\]", m.group("flags")))
            unknown = flags - SEAM_FLAGS
            if unknown:
                raise SourceError(display, no, f"unknown seam flag [{sorted(unknown)[0]}]")
            if {"quoted", "bare"} <= flags:
                raise SourceError(display, no, "a seam cannot be both [quoted] and [bare]")
            seams.append(Seam(m.group("title"), flags, display, no))
            continue
        if raw.startswith("#") or raw.strip() == "":
            continue
        if not seams:
            seams.append(Seam("(unnamed)", frozenset(), display, no))
        codepage, name = SCRIPT_CODEPAGE, raw
        if raw.startswith(GBK_PREFIX):
            codepage, name = GBK_CODEPAGE, raw[len(GBK_PREFIX):]
        seams[-1].entries.append(Entry(name, codepage, seams[-1], display, no))
    return Catalogue(path.stem, display, seams)


@dataclass(frozen=True)
class Line:
    """One line of the assembled script and where it came from."""
    text: str
    codepage: str
    path: str
    line: int
    section: str
    seam: str | None = None     # for a line made from a catalogue entry: its seam's title


@dataclass
class Sources:
    root: Path
    values: dict
    sections: list          # [(Path, [str])]
    catalogues: dict        # name -> Catalogue

    def rel(self, path: Path) -> str:
        try:
            return str(path.relative_to(self.root.parent))
        except ValueError:
            return str(path)


def load(root: Path) -> Sources:
    root = Path(root)
    values: dict[str, str] = {}
    vpath = root / "values.txt"
    if vpath.exists():
        for no, raw in enumerate(read_lines(vpath), 1):
            if not raw.strip() or raw.startswith("#"):
                continue
            parts = raw.split(None, 1)
            if len(parts) != 2:
                raise SourceError(vpath, no, "expected 'NAME VALUE'")
            values[parts[0]] = parts[1]
    src = Sources(root, values, [], {})
    for path in sorted((root / "sections").glob("*.cmd")):
        src.sections.append((path, read_lines(path)))
    for path in sorted((root / "catalogues").glob("*.txt")):
        src.catalogues[path.stem] = parse_catalogue(path, src.rel(path))
    return src


_VALUE = re.compile(r"@@([A-Z_]+)@@")
def find_text(name: str) -> str:
    """What a case-insensitive substring search looks for in a lookup list
    /NAME1/NAME2/.../ (a slash before and after every name; no file or
    service name holds one) to tell whether an entry is in it: the whole name
    between slashes; for a pattern NAME* only its start, *NAME* anywhere, *NAME
    only its end. Other patterns cannot be told by a search and are refused,
    as is a name that would end the search text early (= or /)."""
    core = name
    head = not core.startswith("*")
    tail = not core.endswith("*")
    core = core.strip("*")
    if not core or "*" in core or "?" in core:
        raise ValueError(f"{name!r} is a pattern that a lookup list cannot find")
    for ch in "=/%":
        if ch in core:
            raise ValueError(f"{name!r} holds {ch!r}, which a lookup list cannot search for")
    return ("/" if head else "") + core + ("/" if tail else "")


# The kinds of catalogue entry, for a routine that lists a folder once and looks
# up each name it finds: a name the listing can show as it is (listed); a name
# shaped like a generated short name, which names a folder by its short name too
# and so cannot be looked up among long names (short: babsol~1); a path below
# the root (path); an entry stored in another code page, which a listing in
# 1252 cannot show (gbk).
ENTRY_KINDS = ("listed", "short", "path", "gbk")
_SHORT_NAME = re.compile(r"[^.\\ ~]{1,6}~[0-9]{1,6}(\.[^.\\ ]{1,3})?")
# What a folder name cannot hold, and the longest one.
_NOT_IN_FOLDER_NAME = re.compile(r'[<>:"/\\|?*\x00-\x1f]')
MAX_FOLDER_NAME = 255
PACK_LINE = 8000


def entry_kind(e: "Entry") -> str:
    if e.codepage != SCRIPT_CODEPAGE:
        return "gbk"
    if "\\" in e.name:
        return "path"
    if _SHORT_NAME.fullmatch(e.name):
        return "short"
    return "listed"


def way_text(name: str) -> str:
    """The folders on the way to a path entry, each quoted, outermost first."""
    parts = name.split("\\")
    if len(parts) < 2:
        raise ValueError(f"{name!r} is no path: it has no folder on its way")
    way = ["\\".join(parts[:i]) for i in range(1, len(parts))]
    return " ".join(f'"{w}"' for w in way if w != ".")


def folder_name_fault(name: str) -> str | None:
    """Why `name` cannot name one folder, or None."""
    m = _NOT_IN_FOLDER_NAME.search(name)
    if m:
        return f"{m.group()!r} cannot stand in a folder name"
    if name.rstrip(". ") == "":
        return "a folder name needs more than dots and blanks"
    if len(name) > MAX_FOLDER_NAME:
        return f"longer than {MAX_FOLDER_NAME} characters"
    return None


_PACK = re.compile(r"^@@pack\s+(?P<cat>[\w-]+)(?:/(?P<seam>[^:\[]+?))?(?:\[(?P<pick>[a-z]+)\])?"
                   r"\s+(?P<item>\S+):\s(?P<template>.*)$")


_EACH = re.compile(r"^@@(?P<kind>each|repeat)\s+(?P<cat>[\w-]+)(?:/(?P<seam>[^:\[]+?))?"
                   r"(?:\[(?P<pick>[a-z]+)\])?:\s(?P<template>.*)$")


def _picked(src: Sources, rel: str, no: int, m) -> tuple:
    """(catalogue, its entries that the directive names) for an @@each,
    @@repeat or @@pack match."""
    cat = src.catalogues.get(m.group("cat"))
    if cat is None:
        raise SourceError(rel, no, f"no catalogue named {m.group('cat')!r}")
    entries = cat.entries
    if m.group("seam") is not None:
        seams = [s for s in cat.seams if s.title == m.group("seam")]
        if not seams:
            raise SourceError(rel, no, f"catalogue {cat.name!r} has no seam titled {m.group('seam')!r}")
        entries = [e for s in seams for e in s.entries]
    pick = m.group("pick")
    if pick is not None:
        if pick not in ENTRY_KINDS:
            raise SourceError(rel, no, f"unknown kind of entry [{pick}]; one of {', '.join(ENTRY_KINDS)}")
        entries = [e for e in entries if entry_kind(e) == pick]
    return cat, entries


def _packed(src: Sources, rel: str, no: int, section: str, m, values) -> list[Line]:
    cat, entries = _picked(src, rel, no, m)
    item, template = values(m.group("item")), values(m.group("template"))
    if "{ITEMS}" not in template or not any(p in item for p in ("{NAME}", "{BARE}")):
        raise SourceError(rel, no, "@@pack needs {ITEMS} in its template and {NAME} or {BARE} in its item")
    by_codepage: dict = {}
    for e in entries:
        text = item.replace("{NAME}", e.written()).replace("{BARE}", e.name)
        fault = folder_name_fault(e.name) or folder_name_fault(text.strip('"').rsplit("\\", 1)[-1])
        if fault:
            raise SourceError(e.path, e.line, f"{e.name!r} cannot be packed as a folder name: {fault}")
        by_codepage.setdefault(e.codepage, []).append(text)
    out: list[Line] = []
    limit = PACK_LINE - len(template)
    # The names of each code page on lines of their own; those of another code
    # page than the script's between a switch of the console there and back.
    for codepage, items in by_codepage.items():
        groups, cur = [], []
        for text in items:
            if cur and len(" ".join(cur + [text]).encode(codepage)) > limit:
                groups.append(cur)
                cur = []
            cur.append(text)
        if cur:
            groups.append(cur)
        lines = [Line(template.replace("{ITEMS}", " ".join(g)), codepage, rel, no, section) for g in groups]
        if codepage != SCRIPT_CODEPAGE:
            switch = lambda cp: Line(CODEPAGE_SWITCH.format(codepage=WINDOWS_CODEPAGES[cp]), SCRIPT_CODEPAGE,
                                     rel, no, section)
            lines = [switch(codepage)] + lines + [switch(SCRIPT_CODEPAGE)]
        out += lines
    return out


def _check_kinds(src: Sources, rel: str, picks: dict) -> None:
    """A section that picks entries of a catalogue by kind picks every kind
    that catalogue has: an entry of a kind left out would reach no line."""
    for (cat_name, seam), (no, kinds) in picks.items():
        cat = src.catalogues[cat_name]
        entries = [e for s in cat.seams if seam is None or s.title == seam for e in s.entries]
        for e in entries:
            if entry_kind(e) not in kinds:
                raise SourceError(rel, no, f"{e.name!r} ({e.path}:{e.line}) is of kind [{entry_kind(e)}], "
                                           f"which no line of this section picks")


def expand(src: Sources) -> list[Line]:
    """The script's lines, in order, each with its origin."""
    out: list[Line] = []
    for path, lines in src.sections:
        rel = src.rel(path)
        section = path.stem
        picks: dict = {}
        for no, raw in enumerate(lines, 1):
            def values(text: str) -> str:
                def sub(m):
                    if m.group(1) not in src.values:
                        raise SourceError(rel, no, f"unknown value @@{m.group(1)}@@")
                    return src.values[m.group(1)]
                return _VALUE.sub(sub, text)

            if raw.startswith("@@#"):
                continue
            if raw.startswith("@@pack"):
                m = _PACK.match(raw)
                if not m:
                    raise SourceError(rel, no, "malformed directive; expected '@@pack CATALOGUE[/SEAM][KIND] ITEM: TEMPLATE'")
                out += _packed(src, rel, no, section, m, values)
                if m.group("pick"):
                    picks.setdefault((m.group("cat"), m.group("seam")), (no, set()))[1].add(m.group("pick"))
                continue
            if raw.startswith(("@@each", "@@repeat")):
                m = _EACH.match(raw)
                if not m:
                    raise SourceError(rel, no, "malformed directive; expected '@@each CATALOGUE[/SEAM]: TEMPLATE'"
                                               " or '@@repeat CATALOGUE[/SEAM]: TEXT'")
                cat, entries = _picked(src, rel, no, m)
                if m.group("pick"):
                    picks.setdefault((m.group("cat"), m.group("seam")), (no, set()))[1].add(m.group("pick"))
                template = values(m.group("template"))
                placeholder = any(p in template for p in ("{NAME}", "{BARE}", "{FIND}", "{WAY}"))
                if m.group("kind") == "repeat":
                    if placeholder:
                        raise SourceError(rel, no, "@@repeat writes its text unchanged; use @@each for {NAME} or {BARE}")
                    out.extend(Line(template, SCRIPT_CODEPAGE, rel, no, section) for _ in entries)
                    continue
                if not placeholder:
                    raise SourceError(rel, no, "template holds none of {NAME}, {BARE}, {FIND}, {WAY}")
                for e in entries:
                    text = template.replace("{NAME}", e.written()).replace("{BARE}", e.name)
                    if "{FIND}" in text:
                        try:
                            text = text.replace("{FIND}", find_text(e.name))
                        except ValueError as err:
                            raise SourceError(e.path, e.line, str(err)) from None
                    if "{WAY}" in text:
                        try:
                            text = text.replace("{WAY}", way_text(e.name))
                        except ValueError as err:
                            raise SourceError(e.path, e.line, str(err)) from None
                    if e.codepage != SCRIPT_CODEPAGE:
                        switch = lambda cp: Line(CODEPAGE_SWITCH.format(codepage=WINDOWS_CODEPAGES[cp]),
                                                 SCRIPT_CODEPAGE, e.path, e.line, section)
                        out += [switch(e.codepage), Line(text, e.codepage, e.path, e.line, section, e.seam.title),
                                switch(SCRIPT_CODEPAGE)]
                        continue
                    out.append(Line(text, e.codepage, e.path, e.line, section, e.seam.title))
                continue
            if raw.startswith("@@") and not _VALUE.match(raw):
                raise SourceError(rel, no, f"unknown directive {raw.split()[0]!r}")
            out.append(Line(values(raw), SCRIPT_CODEPAGE, rel, no, section))
        _check_kinds(src, rel, picks)
    return out

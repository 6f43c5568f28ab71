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

# Programs of Windows that the script may start. Each must be called by its full
# path in the Windows folder (%SystemRoot%\System32\reg.exe): the interpreter
# looks for a bare name in the current folder before the system folders, and
# the current folder may be one a user (or a browser) can write to. No xcopy:
# it re-opens every path by name and follows links, so a copy of a folder a
# user can write goes through the carried tool's copy.
EXTERNAL_TOOLS = frozenset("""
    attrib bcdedit bitsadmin cacls certutil chcp choice cipher clip cmd compact cscript
    defrag dism driverquery expand explorer find findstr forfiles fsutil gpupdate icacls
    ipconfig label mode more msiexec net net1 netsh netstat notepad nslookup ping
    powershell reg regedit regini regsvr32 robocopy route rundll32 sc schtasks sfc
    shutdown sort subst systeminfo takeown taskkill tasklist timeout tree vssadmin
    wevtutil where whoami wmic wscript wuauclt
""".split())
# Within double quotes these stand for themselves.
QUOTED_SAFE = set("&|<>^")

_LABEL = re.compile(r"^\s*:(?!:)([^\s:+]+)")
_GOTO = re.compile(r"\bgoto\s+:?([^\s&|()]+)", re.IGNORECASE)
_CALL = re.compile(r"\bcall\s+:([^\s&|()]+)", re.IGNORECASE)
# A start type set with the service control tool: "sc[.exe] config NAME start= TYPE".
START_TYPES = ("demand", "auto", "delayed-auto", "Disabled")
START_CATALOGUE = "starttypes"
_SC_START = re.compile(r"\bsc(?:\.exe)?\s+config\s.*?\bstart=(?P<rest>.*)$", re.IGNORECASE)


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


# for /f over a command: ('command'), or (`command`) with usebackq.
_FOR_F = re.compile(r"\bfor\s+/f\b(?P<opts>.*?)\bin\s*\(\s*(?P<open>['`])", re.IGNORECASE)


def for_over_command(ln: Line) -> list[Finding]:
    """A for /f over a command's output starts a second interpreter without /d,
    which runs the AutoRun command of the user's Command Processor key with the
    run's rights: the command writes to a file, which for /f reads."""
    stripped = ln.text.lstrip(" \t@(")
    if stripped.upper().startswith(("REM ", "::")) or stripped.upper() == "REM":
        return []
    found = []
    for m in _FOR_F.finditer(ln.text):
        backq = "usebackq" in m.group("opts").lower()
        if (m.group("open") == "`") == backq:
            found.append(Finding(ln.path, ln.line,
                                 "for /f over a command starts a second interpreter, which runs the "
                                 "user's AutoRun command; write the output to a file in C:\\DUV and read that"))
    return found


_CD_SLASH = re.compile(r"(?:^|[\s(&|])cd\s+/\s*(?:$|[)&|>])", re.I)
# A cd to a folder named by a variable (the profile, application data, temp):
# that folder may be on another drive, where cd without /d succeeds but leaves
# the current folder as it was.
_CD_VARIABLE = re.compile(r"(?:^|[\s(&|])(?:cd|chdir)\s+\"?%", re.I)


def _split_commands(text: str) -> list[str]:
    """The simple commands of a line: split at & && || | outside double quotes,
    ^ escapes kept with the character they escape."""
    parts, cur, quoted, i = [], "", False, 0
    while i < len(text):
        ch = text[i]
        if ch == "^" and not quoted and i + 1 < len(text):
            cur += text[i:i + 2]
            i += 2
            continue
        if ch == '"':
            quoted = not quoted
        if not quoted and ch in "&|":
            parts.append(cur)
            cur = ""
            i += 2 if text[i:i + 2] in ("&&", "||") else 1
            continue
        cur += ch
        i += 1
    parts.append(cur)
    return parts


_WORD = re.compile(r'\s*("[^"]*"?|[^\s"<>|&()=,;]+)')
_REDIRECT = re.compile(r'\s*\d?>>?\s*(&\d|"[^"]*"|[^\s"<>|&()]+)|\s*<\s*("[^"]*"|[^\s"<>|&()]+)')


def _words(text: str):
    """Yields (word, rest of the text after it), skipping redirections."""
    while True:
        m = _REDIRECT.match(text)
        if m:
            text = text[m.end():]
            continue
        m = _WORD.match(text)
        if not m:
            return
        text = text[m.end():]
        yield m.group(1), text


def _first(text: str):
    for word, rest in _words(text):
        return word, rest
    return "", ""


def command_words(text: str) -> list[str]:
    """The program word of every command on a line (builtins included):
    after if-conditions, for ... do, else, start, call and inside for /f ('...')."""
    out = []
    for part in _split_commands(text):
        _command_word(part, out)
    return out


def _command_word(text: str, out: list, with_rest: bool = False) -> None:
    """Adds the program word (with_rest: the word and the rest of its command)
    of each command in text to out."""
    text = text.lstrip(" \t@()")
    if not text or text.startswith(":"):
        return
    word, rest = _first(text)
    key = word.lower()
    again = lambda t: _command_word(t, out, with_rest)
    if key == "if":
        w, rest = _first(rest)
        if w.lower() == "/i":
            w, rest = _first(rest)
        if w.lower() == "not":
            w, rest = _first(rest)
        if w.lower() in ("exist", "defined", "errorlevel", "cmdextversion"):
            _, rest = _first(rest)
        else:                              # a comparison: A==B, A == B, A EQU B
            c = _IF_CMP.match(w + rest)
            if c:
                rest = (w + rest)[c.end():]
            elif "==" not in w:
                op, rest = _first(rest)
                if op.startswith("=="):
                    if op == "==":
                        _, rest = _first(rest)
                else:
                    _, rest = _first(rest)
        again(rest)
    elif key == "else":
        again(rest)
    elif key == "for":
        m = re.search(r"\bin\s*\((.*?)\)\s*do\b(.*)$", rest, re.IGNORECASE)
        if m:
            inner = m.group(1).strip()
            if inner[:1] in ("'", "`"):
                for part in _split_commands(inner.strip("'`").replace("^", "")):
                    again(part)
            again(m.group(2))
    elif key == "start":
        titled = False
        words = _words(rest)
        for w, after in words:
            if w.startswith('"') and not titled:       # the window title
                titled = True
                continue
            if w.lower() == "/d":                      # its folder
                next(words, None)
                continue
            if w.startswith("/"):
                continue
            if with_rest:
                out.append((word, w + after))
            again(w + after)
            return
        if with_rest:
            out.append((word, ""))
    elif key == "call":
        again(rest)
    else:
        out.append((word, rest) if with_rest else word)


def bare_tool_calls(ln: Line) -> list[Finding]:
    found = []
    stripped = ln.text.lstrip(" \t@(")
    if stripped.upper().startswith(("REM ", "::")) or stripped.upper() == "REM":
        return []
    for word in command_words(ln.text):
        w = word.strip('"')
        base = w.rsplit("\\", 1)[-1].lower()
        name = base[:-4] if base.endswith((".exe", ".com")) else base
        if name not in EXTERNAL_TOOLS:
            continue
        if "\\" not in w:
            found.append(Finding(ln.path, ln.line,
                                 f"bare call of {w!r}: the interpreter would take a program of that name "
                                 f"from the current folder; call it by its full path under %SystemRoot%"))
        elif not w.lower().startswith("%systemroot%\\"):
            found.append(Finding(ln.path, ln.line,
                                 f"{w!r}: name the system's own program under %SystemRoot%"))
    return found


# An if comparison: if [/i] [not] LEFT OP RIGHT, OP being == or a word.
_IF_CMP = re.compile(r'(?P<l>"[^"]*"|[^\s"=]+(?:"[^"]*"[^\s"=]*)*)\s*(?:==|\s(?:equ|neq|lss|leq|gtr|geq)\s)\s*'
                     r'(?P<r>"[^"]*"\S*|[^\s"]+(?:"[^"]*")?)', re.IGNORECASE)
_VARIABLE = re.compile(r"%[^%\s]+%|%%~?[a-zA-Z$:]*[a-zA-Z]")
_IF_WORD = re.compile(r"(?:^|[\s(&|@])if\s+(?:/i\s+)?(?:not\s+)?", re.IGNORECASE)


def _quoted(operand: str) -> bool:
    return len(operand) >= 2 and operand[0] == '"' and operand[-1] == '"' and '"' not in operand[1:-1]


def unquoted_comparisons(ln: Line) -> list[Finding]:
    """Both sides of an if comparison of a variable stand in double quotes: an
    unquoted value with a blank, an & or nothing at all changes what the line
    does (a user may have set the variable)."""
    text = ln.text
    if _is_comment(text):
        return []
    found = []
    for m in _IF_WORD.finditer(text):
        rest = text[m.end():]
        if re.match(r"(?:exist|defined|errorlevel|cmdextversion)\s", rest, re.IGNORECASE):
            continue
        c = _IF_CMP.match(rest)
        if not c:
            continue
        left, right = c.group("l"), c.group("r")
        if (_VARIABLE.search(left) or _VARIABLE.search(right)) and not (_quoted(left) and _quoted(right)):
            found.append(Finding(ln.path, ln.line,
                                 f"if comparison {left} ... {right}: quote both sides, a variable's value "
                                 "with a blank, an & or nothing at all would change the line"))
    return found


def _is_comment(text: str) -> bool:
    stripped = text.lstrip(" \t@(")
    return stripped.upper().startswith(("REM ", "::")) or stripped.upper() == "REM"


def command_texts(text: str) -> list[tuple[str, str]]:
    """(program word, the rest of its command) of every command on a line, as
    command_words finds them."""
    out: list = []
    for part in _split_commands(text):
        _command_word(part, out, True)
    return out


_SWITCH = re.compile(r'(?:^|\s)/(?P<s>[a-z])(?=$|[\s:"])', re.IGNORECASE)
_FULL_PROGRAM = re.compile(r'^"?(?:%SystemRoot%|[a-z]:)\\[^%*?]*\.exe"?$', re.IGNORECASE)


def walking_commands(ln: Line) -> list[Finding]:
    """Commands that enter links, or act for the user where a delete did not
    need it: del /s and for /r walk into a junction a user made in a folder
    the user can write; takeown without /a gives what it takes to the running
    account; start of anything but a program by its full path starts an
    interpreter without /d (the user's AutoRun) or a program found on the way."""
    if _is_comment(ln.text):
        return []
    found = []
    for m in re.finditer(r"(?:^|[\s(&|@])for\s+/r\b", ln.text, re.IGNORECASE):
        found.append(Finding(ln.path, ln.line,
                             "for /r walks into links (junctions) below the folder; walk folder by folder"))
    for word, rest in command_texts(ln.text):
        w = word.strip('"')
        base = w.rsplit("\\", 1)[-1].lower()
        name = base[:-4] if base.endswith((".exe", ".com")) else base
        switches = {s.group("s").lower() for s in _SWITCH.finditer(rest.split(">")[0])}
        if name in ("del", "erase") and "s" in switches:
            found.append(Finding(ln.path, ln.line,
                                 "del /s walks into links (junctions) below the folder; delete folder by folder"))
        if name == "takeown" and "a" not in switches:
            found.append(Finding(ln.path, ln.line,
                                 "takeown without /a makes the running account the owner; give it to "
                                 "the Administrators group with /a"))
        if name == "start" and not _FULL_PROGRAM.match(_first(rest)[0]):
            found.append(Finding(ln.path, ln.line,
                                 "start of anything but a program by its full path (%SystemRoot%\\...\\x.exe "
                                 "or C:\\...\\x.exe): a batch file or a bare name starts an interpreter "
                                 "without /d, or a program found elsewhere"))
    return found

# The tool DUV.exe carries: written by the launcher into its private folder,
# named to the script in _DuvTool (which section 02 keeps only when it is that
# folder's). It is called by that variable alone, in double quotes, with a
# verb it knows; any other name of it could be a program a user placed.
# Steps that share one start are joined by --then, each with a verb of
# TOOL_STEPS.
TOOL_CALL = '"%_DuvTool%"'
TOOL_VERBS = ("sweep", "desktop", "begin", "folders", "empty", "remove", "shortcuts", "save", "record",
              "restore", "copy", "write", "say")
TOOL_STEPS = ("folders", "empty", "remove", "shortcuts", "save", "record", "copy", "write", "say")
TOOL_THEN = "--then"
# The places the tool knows a protected name's folders by (tool/identity.cpp):
# each seam of the protected catalogue is titled with one.
# The sections whose removals are all the remover's (the carried tool's
# folders, empty, remove): no rd, rmdir, del or erase of their own, which
# would walk a path by name again, follow a link or delete what the
# quarantine should keep.
REMOVER_SECTIONS = ("12",)
PROTECTED_CATALOGUE = "protected"
PROTECTED_PLACES = ("windows", "media-player")


def tool_calls(ln: Line) -> list[Finding]:
    if _is_comment(ln.text):
        return []
    found = []
    for word, rest in command_texts(ln.text):
        if "duvtool" not in word.lower():
            continue
        if word != TOOL_CALL:
            found.append(Finding(ln.path, ln.line,
                                 f"{word!r}: call the carried tool only as {TOOL_CALL}, the path the "
                                 "launcher gave (a tool found by any other name could be a user's)"))
        elif _first(rest)[0] not in TOOL_VERBS:
            found.append(Finding(ln.path, ln.line,
                                 f"the carried tool knows the verbs {', '.join(TOOL_VERBS)}, "
                                 f"not {_first(rest)[0]!r}"))
        else:
            words = rest.split()
            steps = [_first(rest)[0]] + [words[i + 1] for i, w in enumerate(words[:-1]) if w == TOOL_THEN]
            if TOOL_THEN in words and any(v not in TOOL_STEPS for v in steps):
                found.append(Finding(ln.path, ln.line,
                                     f"steps joined by {TOOL_THEN} are each one of {', '.join(TOOL_STEPS)}, "
                                     f"not {', '.join(repr(v) for v in steps if v not in TOOL_STEPS)}"))
    return found


# Removals. Nothing the run removes is lost: every removal and emptying of
# a place outside the working folder goes through the carried tool (remove,
# empty, folders), which acts through handles and moves what it takes into the
# run's quarantine. A del, erase, rd or rmdir may name only the run's own
# files: below C:\DUV, the script itself (%~f0), or the browser backups'
# marker the run wrote (DUV-backup.txt). Sections that remove nothing of a
# user's are named here with why: the working folder's own emptying (its
# entries are C:\DUV's, named through a for variable), Windows Update's store
# (only administrators write it).
OWN_PLACES = ("c:\\duv\\", "%~f0",
              # the 64-bit system folder through the 32-bit interpreter's alias,
              # which the tool cannot open by handle: only administrators write it
              "c:\\windows\\sysnative\\")
OWN_FILES = ("\\duv-backup.txt",)
REMOVALS_ELSEWHERE = {
    "02-working-folder-shell": "the working folder's own entries",
    "21-windows-update": "the update store, which only administrators write",
}


def removals(ln: Line) -> list[Finding]:
    if _is_comment(ln.text) or ln.section in REMOVALS_ELSEWHERE:
        return []
    found = []
    for word, rest in command_texts(ln.text):
        if word.lower() not in ("del", "erase", "rd", "rmdir"):
            continue
        target = ""
        for w, _ in _words(rest):
            if not w.startswith("/"):
                target = w.strip('"').lower()
                break
        if target.startswith(OWN_PLACES) or target.endswith(OWN_FILES):
            continue
        found.append(Finding(ln.path, ln.line,
                             f"{word} {target or '(nothing)'}: remove or empty a place outside C:\\DUV "
                             f"through the carried tool ({TOOL_CALL} remove/empty), which moves it into "
                             "the quarantine through handles"))
    return found


def removals_by_the_remover(ln: Line) -> list[Finding]:
    if _is_comment(ln.text) or Path(ln.path).name[:2] not in REMOVER_SECTIONS:
        return []
    found = []
    for word, _ in command_texts(ln.text):
        base = word.strip('"').rsplit("\\", 1)[-1].lower()
        if base in ("rd", "rmdir", "del", "erase") and not _only_the_working_folder(ln.text):
            found.append(Finding(ln.path, ln.line,
                                 f"{base} in a section whose removals are the remover's: call "
                                 f'{TOOL_CALL} folders, empty or remove (they move into the quarantine '
                                 "through handles)"))
    return found


def _only_the_working_folder(text: str) -> bool:
    """A line that deletes only the run's own files in C:\\DUV (only
    administrators change what is there)."""
    paths = re.findall(r"[a-z]:\\[^\s\"]*", text, re.IGNORECASE)
    return bool(paths) and all(p.lower().startswith("c:\\duv\\") for p in paths)


def lint_protected_places(cat: Catalogue) -> list[Finding]:
    if cat.name != PROTECTED_CATALOGUE:
        return []
    return [Finding(seam.path, seam.line,
                    f"seam '{seam.title}': the sweep knows the places {', '.join(PROTECTED_PLACES)} only")
            for seam in cat.seams if seam.title not in PROTECTED_PLACES]


_RECORD = re.compile(r"C:\\DUV\\Removed\.txt", re.I)


def _writes_record(text: str) -> bool:
    """The removal record is tab-separated: a line that writes or reads it may
    hold tabs, each in the text of an echo or in the delimiters of a for /f."""
    if not _RECORD.search(text):
        return False
    low = text.lower()
    starts = [i for i in (low.find("echo "), low.find("delims=")) if i >= 0]
    return bool(starts) and all(i > min(starts) for i, c in enumerate(text) if c == "\t")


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
        if any(b > 127 for b in data) and not _is_comment(ln.text):
            found.append(Finding(ln.path, ln.line,
                                 "a character above 127: the interpreter reads each line in the console's code "
                                 "page, which the user chose; a name above 127 belongs in a catalogue the carried "
                                 "tool reads in Unicode"))
        if "\t" in ln.text and not ln.text.startswith("ECHO #") and not _writes_record(ln.text):
            found.append(Finding(ln.path, ln.line, "tab outside the banner and the removal record"))
        if "1,2>nul" in ln.text.replace(" ", "").lower():
            found.append(Finding(ln.path, ln.line,
                                 "'1,2>nul' hands the command an extra argument 1; write '2>nul'"))
        if _CD_SLASH.search(ln.text):
            found.append(Finding(ln.path, ln.line,
                                 "'cd /' is read as an option by some interpreters; write 'cd \\' for the root"))
        if _CD_VARIABLE.search(ln.text) and not ln.text.lstrip().lower().startswith("echo"):
            found.append(Finding(ln.path, ln.line,
                                 "cd to a folder named by a variable: write 'cd /d', the folder may be on another drive"))
        found += bare_tool_calls(ln)
        found += for_over_command(ln)
        found += unquoted_comparisons(ln)
        found += walking_commands(ln)
        found += tool_calls(ln)
        found += removals(ln)
        found += removals_by_the_remover(ln)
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
    found += lint_start_types(lines)
    if not lines or lines[-1].text != "exit":
        where = lines[-1] if lines else None
        found.append(Finding(where.path if where else "script", where.line if where else 0,
                             "the script's last line must be 'exit'"))
    return found


def _start_type(ln: Line) -> tuple[str | None, str | None]:
    """(the start type of an sc config line, a fault in how it is written)."""
    m = _SC_START.search(ln.text)
    if not m or ln.text.lstrip().upper().startswith(("REM ", "::")):
        return None, None
    rest = m.group("rest")
    word = rest.strip().split(None, 1)[0] if rest.strip() else ""
    if not word or word.startswith((">", "2>", "&", "|")):
        return None, "'start=' without a start type changes nothing"
    if not rest.startswith(" ") or rest.startswith("  "):
        return word, "'start=' must be followed by exactly one blank, then the start type"
    if word not in START_TYPES:
        return word, (f"start type {word!r} is not one of {', '.join(START_TYPES)} "
                      "(written exactly as here)")
    return word, None


def lint_start_types(lines: list[Line]) -> list[Finding]:
    """Every sc config line names a start type written exactly as the tool
    takes it; a line made from the start-type catalogue sets the type its seam
    is titled with (the title's first word)."""
    found: list[Finding] = []
    for ln in lines:
        word, fault = _start_type(ln)
        if fault:
            found.append(Finding(ln.path, ln.line, fault))
        seam = ln.seam
        if word and not fault and seam is not None and Path(ln.path).stem == START_CATALOGUE:
            if seam.split()[0] != word:
                found.append(Finding(ln.path, ln.line,
                                     f"line sets start type {word!r} for a service of seam '{seam}'"))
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
        found += lint_protected_places(cat)
    try:
        lines = expand(src)
    except SourceError as err:
        return sorted(found + [Finding(err.path, err.line, err.message)])
    found += lint_lines(lines)
    return sorted(set(found))

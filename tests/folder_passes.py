"""Helpers for the folder-removal tests: the catalogue, the pass roots, seeding
them, and reading what a run printed and removed."""
from __future__ import annotations

import fcntl
import os
import pickle
import subprocess
import threading
from pathlib import Path, PureWindowsPath

from conftest import ROOT
from duvscript.model import parse_catalogue
from simbench.machine import Machine

# Frame and folder removal: the sections that end processes and empty the
# temporary folders have tests of their own.
SECTIONS = ("01", "02", "03", "04", "05", "06", "07", "12", "22", "23")

CATALOGUE = parse_catalogue(ROOT / "script" / "catalogues" / "folders.txt")
ENTRIES = CATALOGUE.entries
BY_NAME = {e.name: e for e in ENTRIES}
NAMES = {e.name.lower() for e in ENTRIES}

# The fixed pass roots in pass order, and a profile folder's three pass roots.
FIXED_ROOTS = (
    "C:\\Program Files",
    "C:\\Program Files (x86)",
    "C:\\ProgramData",
    "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs",
    "C:\\",
    "C:\\Program Files\\Common Files",
    "C:\\Program Files (x86)\\Common Files",
)
TMP_ROOTS = ("C:\\Program Files (x86)", "C:\\ProgramData", "C:\\")   # passes 2, 3 and 5
APPDATA = ("AppData\\Local", "AppData\\LocalLow", "AppData\\Roaming")

# The code page in which the bench's cmd reads the script. Wine's cmd has no
# console here and decodes a batch file in the system's OEM code page: 437 for
# the bench's English locale, as in a Western Windows console left at its
# default. The script's bytes above 127 (stored for code page 1252, one name
# for 936) name what they read as in that code page.
BENCH_CODEPAGE = "cp437"


def join(root: str, rel: str) -> str:
    return root + rel if root.endswith("\\") else f"{root}\\{rel}"


def on_disk(name: str, codepage: str = BENCH_CODEPAGE) -> str:
    """The folder, relative to a pass root, that a catalogue entry's line names
    when cmd reads the script in `codepage`: the stored bytes read in that code
    page, the ".\\" of a path dropped, and trailing dots dropped as Windows
    drops them from a path ("Pvt. Ltd." names the folder "Pvt. Ltd")."""
    e = BY_NAME[name]
    read = e.name.encode(e.codepage).decode(codepage)
    if read.startswith(".\\"):
        read = read[2:]
    return "\\".join(part.rstrip(".") for part in read.split("\\"))


def first_and_last_of_each_seam() -> list[str]:
    return [n for s in CATALOGUE.seams for n in (s.entries[0].name, s.entries[-1].name)]


def pass_lines(stdout: str) -> list[str]:
    return [l.strip() for l in stdout.splitlines() if l.startswith("Removing file system ele")]


def expected_pass_lines(profile_folders: int) -> list[str]:
    return (["Removing file system elements, pass 1"]
            + [f"Removing file system elememts, pass {k}" for k in range(2, 8 + 3 * profile_folders)])


def profile_folders(m: Machine) -> list[str]:
    """The folders that `for /d %i in (*)` lists in C:\\users (Wine hides names
    that begin with a dot)."""
    users = m.path("C:\\users")
    return sorted(n for n in os.listdir(users) if (users / n).is_dir() and not n.startswith("."))


def profile_roots(m: Machine) -> list[str]:
    return [f"C:\\users\\{p}\\{sub}" for p in profile_folders(m) for sub in APPDATA]


def existing(m: Machine, roots) -> list[str]:
    return [r for r in roots if m.path(r).is_dir()]


def tops(paths) -> list[str]:
    """The paths of a removed (or added) tree that are not inside another one of them."""
    ps = {p.lower(): p for p in paths}
    out = []
    for low, p in ps.items():
        parent = str(PureWindowsPath(p).parent).lower()
        if parent not in ps:
            out.append(p)
    return sorted(out, key=str.lower)


def lowered(paths) -> list[str]:
    return sorted({p.lower() for p in paths})


class Seeder:
    """Makes folders and files in a machine and remembers what each should become."""

    def __init__(self, m: Machine):
        self.m = m
        self.gone: set[str] = set()      # seeded folders and files the run removes
        self.kept: set[str] = set()      # seeded ones it must leave

    def folder(self, win: str, gone: bool, content: bool = True) -> str:
        p = self.m.mkdir(win)
        if content:                      # /s: a folder with contents goes all the same
            (p / "data.bin").write_bytes(b"x")
        (self.gone if gone else self.kept).add(win)
        return win

    def file(self, win: str, gone: bool, data: bytes = b"x") -> str:
        self.m.put(win, data)
        (self.gone if gone else self.kept).add(win)
        return win

    def entry(self, root: str, name: str, gone: bool = True, codepage: str = BENCH_CODEPAGE,
              content: bool = True) -> str:
        """A catalogue entry's folder in a pass root; the folders above the last
        one of a path get a file of their own, which stays with them."""
        rel = on_disk(name, codepage)
        parts = rel.split("\\")
        for i in range(1, len(parts)):
            self.file(join(root, "\\".join(parts[:i]) + "\\other.txt"), gone=False)
        return self.folder(join(root, rel), gone, content)


def ei_matches(m: Machine, roots) -> set[str]:
    """The folders that `for /D %f in (*ei)` lists in each of the given roots on
    this machine, as full paths (looked at before a run)."""
    lines = ["@echo off"]
    roots = existing(m, roots)
    for i, r in enumerate(roots):
        quoted = r.replace("%", "%%")
        lines += [f'cd /d "{quoted}"', f"for /D %%f in (*ei) do echo {i}^|%%f"]
    m.put("C:\\SimBench\\ei-probe.bat", ("\r\n".join(lines) + "\r\n").encode(BENCH_CODEPAGE, "replace"))
    out = m.run("C:\\windows\\system32\\cmd.exe", "/c", "C:\\SimBench\\ei-probe.bat", timeout=120).stdout
    found = set()
    for line in out.splitlines():
        i, sep, name = line.partition("|")
        if sep and i.strip().isdigit():
            found.add(join(roots[int(i)], name.strip()))
    return found


def wine_short_name_matches(m: Machine, roots) -> set[str]:
    """The folders that `*ei` lists only because of the short name Wine gave them."""
    return {p for p in ei_matches(m, roots) if not p.lower().endswith("ei")}


class Jobs:
    """Machine runs that several tests look at, each made once per test run
    however many test workers ask for it. Every worker starts, in the
    background, the jobs that no worker has taken yet, so the runs share out
    among the workers; a test waits for the outcome of its own."""

    def __init__(self, uid: str, jobs: dict):
        from machines import machines_dir
        self.dir = machines_dir() / "shared"
        self.dir.mkdir(parents=True, exist_ok=True)
        self.uid, self.jobs = uid, jobs
        self.started = False

    def start(self) -> None:
        if not self.started:
            self.started = True
            threading.Thread(target=lambda: [self._do(k, wait=False) for k in self.jobs],
                             daemon=True).start()

    def get(self, key: str):
        self.start()
        self._do(key, wait=True)
        how, value = pickle.loads(self._done(key).read_bytes())
        if how == "raise":
            raise value
        return value

    def _done(self, key: str) -> Path:
        return self.dir / f"{self.uid}-{key}.pickle"

    def _do(self, key: str, wait: bool) -> None:
        with open(self.dir / f"{self.uid}-{key}.lock", "w") as lock:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | (0 if wait else fcntl.LOCK_NB))
            except BlockingIOError:
                return                          # another worker has it
            if not self._done(key).exists():
                try:
                    value = ("ok", self.jobs[key]())
                except BaseException as err:    # a skip or failure, told to every test
                    value = ("raise", err)
                self._done(key).write_bytes(pickle.dumps(value))


def chinese_locale(where: Path) -> dict | None:
    """Environment that makes a machine's programs run in the Chinese (PRC)
    locale, code page 936, with file names still in UTF-8 on the host; None
    when the host cannot make that locale (no locale sources)."""
    target = where / "zh_CN.UTF-8"
    if not (target / "LC_CTYPE").exists():
        where.mkdir(parents=True, exist_ok=True)
        subprocess.run(["localedef", "-i", "zh_CN", "-f", "UTF-8", str(target)],
                       capture_output=True, timeout=120)
        if not (target / "LC_CTYPE").exists():
            return None
    return {"LOCPATH": str(where), "LC_ALL": "zh_CN.UTF-8", "LANG": "zh_CN.UTF-8"}

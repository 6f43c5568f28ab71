"""Folder removal on simulated machines: the routine in every pass root, the
pass numbering, roots that are missing, profile folders with awkward names,
and the whole folder catalogue in one root.

Each machine runs once; the tests that look at it share the outcome (also
across test workers). Where Wine does not behave as Windows does, the test
says so: an expected divergence, marked strict so that it is noticed when it
goes away."""
from __future__ import annotations

import os
import re
from dataclasses import dataclass, field
from pathlib import Path

import pytest

from folder_passes import (APPDATA, BY_NAME, BENCH_CODEPAGE, ENTRIES, FIXED_ROOTS, NAMES, SECTIONS,
                           TMP_ROOTS, Jobs, Seeder, chinese_locale, existing,
                           expected_pass_lines, first_and_last_of_each_seam, join, lowered,
                           on_disk, pass_lines, profile_folders, profile_roots, tops,
                           wine_short_name_matches)
from conftest import ROOT
from machines import machines_dir, new_machine, run
from simbench.machine import Kind, Machine

# Catalogue entries seeded in every pass root: the first and last of each seam,
# and the kinds of name that a line can get wrong.
SAMPLE = list(dict.fromkeys(first_and_last_of_each_seam() + [
    "apn", "rei", "Developerts LLC", "Optimizer Pro 3.91", "Easy  Deals",
    "Social Privacy  DNS", "social privacy dns",
    "Woot! Watcher", "Yahoo! Companion", "searchya!", "open it!",
    "Open It! - Zip Extractor Packages", "Protect Me!",
    "Storm_Warnings,_LLC", "Weather_Notifications,_LL", "SqueekyChocolate, LLC",
    "Squeaky Chocolate, LLC",
    "bearshare\\mediabar", ".\\Yahoo!\\Companion",
    "Google\\Chrome\\User Data\\Default\\ext_offermosquito",
    "WeatherBug®", "catalina – print savings", "美图浏览",
    ".acestream", "_acestream_cache_", "~BabylonToolbar", "Idle~Crawler",
    "{07ED2973-4419-4DE8-B2B8-D6F68E0417CD}", "Spigot(35)", "PicRec (x86)",
    "Barre d'outils Crawler", "SOUND+", "G.A. Technocare Technology Pvt. Ltd.",
    "mysear~1",
]))

# The names above 127 as they were meant, and the code page each is stored in.
# The script reads them in that code page whatever the console's was (it
# switches the console), so these folders go and their readings in the
# console's code page (437 on the bench) stay.
MEANT = {"WeatherBug®": "cp1252", "catalina – print savings": "cp1252", "美图浏览": "gbk"}


def high_paths(roots) -> set:
    """The folders of the names above 127 in these roots, as meant and as read
    in the bench's code page, in lower case."""
    return {join(r, on_disk(n, cp)).lower() for r in roots for n in MEANT
            for cp in (MEANT[n], BENCH_CODEPAGE)}

# (folder name, removed by a name pattern of the routine)
PATTERNS = [
    ("ei", True), ("RollEI", True), ("rolleix", False), ("eiroll", False),
    ("My Optimizer Tools", True), ("My", False), ("Tools", False), ("Optimize", False),
    ("Optimiser Suite", False),
    ("MaxComputer", True), ("Max Fast Computer Care", True), ("Computer Max", False),
    ("Max Compute", False),
    ("SuperClick", True), ("xSuperClickx", True), ("Super Click", False),
    ("gmsd_us_", True), ("GMSD_US_17", True), ("gmsd_us", False), ("xgmsd_us_17", False),
]

# Folders a character away from a catalogue entry: all stay.
NEAR_MISSES = ["apnx", "xapn", "ap", "zyng", "zyngas", "Developerts", "LLC", "Woot Watcher",
               "Woot!", "searchya!x", "mediabar", "Companion", "Easy Deals", "Spigot(36)"]

# Files that match a pattern, and files that bear catalogue names: `for /D`
# lists folders only, and `rd` removes no file.
PATTERN_FILES = ["FileEI", "OptimizerNotes", "gmsd_us_file"]
ENTRY_FILES = ["babylon", "conduit", "ciuvo"]

GUID = "{5EED0000-0000-4000-8000-000000000001}"
HALF = "Half"                              # a profile folder with AppData\Roaming only
EMPTY_PROFILES = ("Optimizer", "zynga")    # profile folders named like entries, no AppData


@dataclass
class Outcome:
    """What a run of the section did, kept after the machine stops."""
    root: str
    lines: list
    expected_lines: list
    removed: list                       # the top folders and files of what went
    added: list
    changed: list
    log: list
    gone: set
    kept: set
    wine_ei: set                        # folders *ei lists for their Wine short name only
    named: dict = field(default_factory=dict)

    def machine(self) -> Machine:
        return Machine(Path(self.root))

    def removed_low(self) -> set:
        return {p.lower() for p in self.removed}


def execute(m: Machine, seeder: Seeder, env=None, **named) -> Outcome:
    wine_ei = wine_short_name_matches(m, list(FIXED_ROOTS) + profile_roots(m))
    kept = {x.lower() for x in seeder.kept}
    clash = sorted(p for p in wine_ei if p.lower() in kept)
    assert not clash, f"Wine's short name of a folder that should stay ends in EI; rename it: {clash}"
    want = expected_pass_lines(len(profile_folders(m)))
    r = run(m, "/s", sections=SECTIONS, env=env)
    return Outcome(str(m.root), pass_lines(r.stdout), want, tops(r.diff.removed),
                   tops(r.diff.added), r.diff.changed, r.log(), seeder.gone, seeder.kept,
                   wine_ei, named)


# --- the sample machines ------------------------------------------------------------------

def seed_root(s: Seeder, root: str, one_as_file: bool) -> None:
    for name in SAMPLE:
        if name in MEANT:
            continue
        # The bench's snapshot drops the leading dot of a path directly under
        # C:\, so there a dot folder is seeded empty: the diff then names it right.
        s.entry(root, name, content=not (root == "C:\\" and name.startswith(".")))
    # Looked at by test_names_above_127_match_as_meant only.
    for name, codepage in MEANT.items():
        for cp in (codepage, BENCH_CODEPAGE):
            s.m.mkdir(join(root, on_disk(name, cp)))
    for name, gone in PATTERNS:
        s.folder(join(root, name), gone)
    for name in NEAR_MISSES:
        s.folder(join(root, name), gone=False)
    for name in PATTERN_FILES:
        s.file(join(root, name), gone=False)
    for name in ENTRY_FILES:
        s.file(join(root, name), gone=False)
    s.folder(join(root, "Vendor\\apn"), gone=False)             # one level down
    s.folder(join(root, GUID), gone=root == "C:\\ProgramData")  # pass 3's GUID folders
    s.file(join(root, "x.tmp"), gone=root in TMP_ROOTS)
    s.file(join(root, "TmpKeep\\y.tmp"), gone=False)            # not directly in the root
    # Nothing named 1 goes: not by the routine, not with the *.tmp files.
    if one_as_file and root in TMP_ROOTS:
        s.file(join(root, "1"), gone=False)
    else:
        s.folder(join(root, "1"), gone=False)


def seed_elsewhere(s: Seeder, profiles) -> None:
    """Entries where no pass looks: beside and above the pass roots."""
    s.folder("C:\\Windows\\apn", gone=False)
    s.folder("C:\\ProgramData\\Microsoft\\apn", gone=False)
    for p in profiles:
        s.folder(f"C:\\users\\{p}\\apn", gone=False)
        s.folder(f"C:\\users\\{p}\\AppData\\Optimizer", gone=False)


PROFILES = {64: ("Ann & Bob (Home)", "%x% 100%!"), 32: ("Guest", HALF)}


def sample_machine(bits: int) -> Outcome:
    named = PROFILES[bits]
    kind = Kind(bits=bits, profiles=("Public",) + tuple(p for p in named if p != HALF))
    m = new_machine(f"folders{bits}", kind)
    s = Seeder(m)
    if bits == 32:
        m.mkdir(f"C:\\users\\{HALF}\\AppData\\Roaming")
        for p in EMPTY_PROFILES:
            # Were a pass with no root to run in the folder then current
            # (C:\users), these would go.
            s.file(f"C:\\users\\{p}\\data.bin", gone=False)
    roots = existing(m, FIXED_ROOTS) + existing(m, [f"C:\\users\\{p}\\{sub}" for p in named for sub in APPDATA])
    for root in roots:
        seed_root(s, root, one_as_file=bits == 64)
    for p in named:
        if m.path(f"C:\\users\\{p}\\AppData\\Local").is_dir():
            s.folder(f"C:\\users\\{p}\\AppData\\Local\\Temp", gone=False)
    seed_elsewhere(s, named)
    s.file("C:\\ProgramData\\ro.tmp", gone=True)
    os.chmod(m.path("C:\\ProgramData\\ro.tmp"), 0o444)           # read-only: del /f takes it
    # Its Windows short name is BABSOL~1, which the entry babsol~1 names.
    s.folder("C:\\Program Files\\BabSol Data", gone=False)
    entry_files = {join(root, name) for root in roots for name in ENTRY_FILES}
    return execute(m, s, roots=roots, entry_files=entry_files)


def test_the_tables_say_what_they_mean():
    """The seeds' names are, or are not, catalogue entries as the tables claim."""
    entries = [n for n in SAMPLE + ENTRY_FILES if n.lower() not in NAMES]
    assert entries == []
    others = NEAR_MISSES + PATTERN_FILES + [n for n, _ in PATTERNS] + ["BabSol Data"]
    assert [n for n in others if n.lower() in NAMES] == []
    assert all(n.lower() in NAMES for n in EMPTY_PROFILES)


@pytest.fixture(scope="module", params=[64, 32], ids=["64-bit", "32-bit"])
def sample(request, jobs):
    return jobs.get(f"sample{request.param}")


def test_passes_print_their_lines_in_order(sample):
    """Pass 1, passes 2 to 7 (also those whose root is missing), then three per
    profile folder, numbered on from 8 without a gap."""
    assert sample.lines == sample.expected_lines
    log = sample.log
    i = log.index("Removing malicious program folders...")
    assert log[i - 1:i + 2] == ["", "Removing malicious program folders...", ""]


def test_exactly_the_named_folders_go(sample):
    """Catalogue entries and pattern matches go in every pass root (appdata
    folders of profiles with blanks, &, (, ), ! and % in their names included);
    near misses, files, deeper folders, folders named 1 and everything outside
    the pass roots stay; *.tmp files go from passes 2, 3 and 5's roots only."""
    # The tool matches the patterns against the folder's name: the short names
    # Wine makes (Microsoft Shared is MICR~NEI) no longer take part.
    want = lowered(sample.gone)
    got = [p for p in lowered(sample.removed) if p not in high_paths(sample.named["roots"])]
    assert [p for p in want if p not in got] == [], "not removed"
    assert [p for p in got if p not in want] == [], "removed though it should stay"
    # expected divergence (Wine): a for /f over a command (the code-page query)
    # leaves its output file CMDnnnn.tmp in %temp%; Windows reads a pipe.
    leftover = lambda p: p.lower().endswith(".tmp") and p.rsplit("\\", 1)[1].lower().startswith("cmd")
    assert [p for p in sample.added if not leftover(p)] == ["C:\\DUV"]
    assert sample.changed == []


def test_missing_roots_act_nowhere(jobs):
    """32-bit: no Program Files (x86), so passes 2 and 7 have no root; Public and
    the profile folders Optimizer and zynga have no AppData, Half has Roaming only.
    Such a pass prints its line and does nothing else, where the folder then
    current would be C:\\Program Files (pass 2's *.tmp) or C:\\users (the routine)."""
    out = jobs.get("sample32")
    m = out.machine()
    assert not m.exists("C:\\Program Files (x86)")
    assert m.exists("C:\\Program Files\\x.tmp")
    for p in EMPTY_PROFILES + ("Public",):
        assert m.exists(f"C:\\users\\{p}")
    assert m.exists(f"C:\\users\\{HALF}\\AppData\\Roaming\\Yahoo!")
    assert not m.exists(f"C:\\users\\{HALF}\\AppData\\Roaming\\Yahoo!\\Companion")
    assert [p for p in out.removed if p.lower().startswith("c:\\users\\") and "\\appdata\\" not in p.lower()] == []


def test_ei_pattern_leaves_microsoft_shared(sample):
    """The name patterns look at a folder's name, never at a short name the
    file system made for it (Wine's MICR~NEI for 'Microsoft Shared' ends in EI)."""
    assert "c:\\program files\\common files\\microsoft shared" not in sample.removed_low()


@pytest.mark.xfail(strict=True, raises=AssertionError, reason=(
    "expected divergence (Wine): short names differ; the entry babsol~1 names the "
    "folder whose Windows short name is BABSOL~1 ('BabSol Data'), which the listing "
    "gives beside the long name, but Wine's hashed short names (XXXX~YYY) never take "
    "that form"))
def test_short_name_entries_match_windows_short_names(sample):
    assert "c:\\program files\\babsol data" in sample.removed_low()


def test_files_named_like_entries_stay(sample):
    """The routine acts on what a listing of folders shows: a file that bears a
    catalogue name is no folder and stays."""
    assert not sample.removed_low() & {f.lower() for f in sample.named["entry_files"]}


@pytest.mark.parametrize("name", list(MEANT))
def test_names_above_127_match_as_meant(sample, name):
    """The tool has the catalogue in Unicode: the names go as they were meant,
    whatever code page the interpreter reads the script in, and their
    readings in another code page stay."""
    for root in sample.named["roots"]:
        assert join(root, on_disk(name, MEANT[name])).lower() in sample.removed_low()
        assert join(root, on_disk(name, BENCH_CODEPAGE)).lower() not in sample.removed_low()


# --- a machine in code page 936 ---------------------------------------------------------------

def chinese_machine() -> Outcome:
    env = chinese_locale(machines_dir() / "locale")
    if env is None:
        pytest.skip("this host cannot make the zh_CN.UTF-8 locale (no locale sources)")
    m = new_machine("folders936", Kind())
    s = Seeder(m)
    s.entry("C:\\Program Files", "美图浏览", codepage="gbk")
    s.folder(join("C:\\Program Files", on_disk("美图浏览", BENCH_CODEPAGE)), gone=False)
    s.folder("C:\\ProgramData\\apn", gone=True)     # and no folder beginning with {
    return execute(m, s, env=env)


@pytest.fixture(scope="module")
def chinese(jobs):
    return jobs.get("chinese")


def test_chinese_name_matches_in_code_page_936(chinese):
    m = chinese.machine()
    assert not m.exists("C:\\Program Files\\美图浏览")
    assert m.exists(join("C:\\Program Files", on_disk("美图浏览", BENCH_CODEPAGE)))


def test_pass_3_runs_without_guid_folders(chinese):
    assert chinese.lines == chinese.expected_lines
    assert not chinese.machine().exists("C:\\ProgramData\\apn")


# --- the whole catalogue ---------------------------------------------------------------------

def catalogue_machine() -> Outcome:
    """Every entry in C:\\Program Files, and again one level down in Deeper."""
    root = "C:\\Program Files"
    m = new_machine("catalogue", Kind())
    host = m.path(root)
    rels = [on_disk(e.name) for e in ENTRIES if e.name not in MEANT]
    low = {r.lower() for r in rels}
    assert not {n.lower() for n in os.listdir(host)} & low, "an entry names a folder of the template"
    s = Seeder(m)
    s.folder(f"C:\\ProgramData\\{GUID}", gone=True)     # Wine runs pass 3 only with one
    for rel in rels:
        parts = rel.split("\\")
        parents = ["\\".join(parts[:i]) for i in range(1, len(parts))]
        for base in ("", "Deeper\\"):
            for p in parents:
                if p.lower() not in low:
                    s.file(join(root, base + p + "\\other.txt"), gone=False)
                    s.kept.add(join(root, base + p))
            path = host / (base + rel).replace("\\", "/")          # no look-ups: 8,000 folders
            path.mkdir(parents=True, exist_ok=True)
            (path / "data.bin").write_bytes(b"x")
        # A path below a folder that is an entry itself goes with that folder.
        if not any(p.lower() in low for p in parents):
            s.gone.add(join(root, rel))
    for name, codepage in MEANT.items():
        for cp in (codepage, BENCH_CODEPAGE):        # see test_names_above_127_match_as_meant
            m.mkdir(join(root, on_disk(name, cp)))
    return execute(m, s)


@pytest.fixture(scope="module")
def jobs(testrun_uid):
    j = Jobs(testrun_uid, {"sample64": lambda: sample_machine(64),
                           "sample32": lambda: sample_machine(32),
                           "catalogue": catalogue_machine,
                           "chinese": chinese_machine,
                           "links": links_and_held,
                           **{f"twin-{row}": (lambda row=row: twins(row)) for row in TABLE}})
    j.start()
    return j


def test_every_catalogue_line_removes_its_folder(jobs):
    """Each entry's folder goes (of a path, its last folder only); the folders
    above a path stay with their other contents; the same names one level down
    stay. The names above 127: test_names_above_127_match_as_meant."""
    out = jobs.get("catalogue")
    want = lowered(out.gone)
    got = [p for p in lowered(out.removed) if p not in high_paths(["C:\\Program Files"])]
    assert [p for p in want if p not in got] == [], "not removed"
    assert [p for p in got if p not in want] == [], "removed though it should stay"
    assert out.lines == out.expected_lines


# --- the earlier routine beside the listing one -------------------------------------------
#
# The earlier routine (tests/reference) tried every catalogue name in every
# root; the script's lists each root once and looks each folder it finds up.
# Two machines seeded alike, one run with each: the same folders go, the same
# console and main log.

REFERENCE = ROOT / "tests" / "reference" / "12-folder-removal.cmd"

# User-made names that a careless lookup would break: read twice, & runs the
# rest as a command (md makes a folder that shows it), %x% and !x! become
# values, ^ ( ) ; , = change what a line means; letters outside code page 1252
# come back from a listing as ?, a wildcard that would stand for the a of apn.
HOSTILE = ["%x%", "!x!", "a&b", "^", "a^&b", "(x)", "x)", ";apn", ",apn", "=apn", "apn&md pwned1",
           "x & md pwned2", "%DIRCMD%", "%~f0", "a'b`c", "Ärger-Ü", "Жpn", "apЖ", "apn.x"]


@dataclass
class Side:
    stdout: list
    log: list
    removed: list
    added: list
    changed: list
    record: list
    root: str
    wine_ei: set = field(default_factory=set)   # folders *ei lists for their Wine short name only


COUNTS = re.compile(r"(Removed|Ended|Reset|Nothing was found) .*see C:\\DUV\\Removed\.txt")


def side(m: Machine, reference: bool) -> Side:
    wine_ei = wine_short_name_matches(m, list(FIXED_ROOTS) + profile_roots(m))
    r = run(m, "/s", sections=SECTIONS, replace={"12": REFERENCE} if reference else None)
    record = r.text("C:\\DUV\\Removed.txt")
    added = [p for p in r.diff.added if not p.lower().startswith("c:\\duv")]
    # The end of the run counts the record's lines on the console: the earlier
    # routine writes none, so that line is compared by the record itself.
    console = [l.rstrip() for l in r.stdout.splitlines() if not COUNTS.fullmatch(l.rstrip())]
    return Side(console, r.log(), sorted(r.diff.removed, key=str.lower),
                sorted(added, key=str.lower), r.diff.changed,
                [l for l in record if l and l.split("\t")[0] != "Kind"], str(m.root), wine_ei)


def seed_demo(m: Machine) -> None:
    from simbench.seeds import demo
    demo(m)


def seed_specials(m: Machine) -> None:
    s = Seeder(m)
    for root in existing(m, FIXED_ROOTS) + existing(m, profile_roots(m)):
        for name in SAMPLE:
            if name not in MEANT:
                s.entry(root, name, content=not (root == "C:\\" and name.startswith(".")))
        for name, codepage in MEANT.items():
            for cp in (codepage, BENCH_CODEPAGE):
                m.mkdir(join(root, on_disk(name, cp)))
        for name, _ in PATTERNS:
            s.folder(join(root, name), gone=False)
        for name in NEAR_MISSES + HOSTILE:
            s.folder(join(root, name), gone=False)
        s.folder(join(root, "1"), gone=False)
        s.file(join(root, "x.tmp"), gone=False)
    s.folder("C:\\Program Files\\BabSol Data", gone=False)       # Windows short name BABSOL~1
    s.folder("C:\\Program Files\\browse~2", gone=True)          # a long name shaped like a short one
    s.folder(f"C:\\ProgramData\\{GUID}", gone=True)


def seed_missing_roots(m: Machine) -> None:
    s = Seeder(m)
    m.mkdir(f"C:\\users\\{HALF}\\AppData\\Roaming")
    for p in EMPTY_PROFILES:
        s.file(f"C:\\users\\{p}\\data.bin", gone=False)
    for root in existing(m, FIXED_ROOTS) + existing(m, profile_roots(m)):
        for name in ("apn", ".\\Yahoo!\\Companion", "Optimizer", "babylon"):
            s.entry(root, name)
    s.file("C:\\Program Files\\x.tmp", gone=False)


CROWD = 3000


def seed_crowded(m: Machine) -> None:
    """A root with thousands of folders none of which is named, one that is,
    and one catalogue name hidden among them."""
    base = m.path("C:\\ProgramData")
    for i in range(CROWD):
        (base / f"Vendor {i:04d} Data").mkdir()
    (base / "Conduit").mkdir()
    (base / ".acestream").mkdir()          # Wine holds a name with a leading dot hidden


TABLE = {
    "demo": (Kind(profiles=("Public", "Alice")), seed_demo),
    "specials": (Kind(profiles=("Public", "Ann & Bob (Home)", "%x% 100%!", "Zoë ;,")), seed_specials),
    "missing-roots": (Kind(bits=32, profiles=("Public", "Guest")), seed_missing_roots),
    "crowded": (Kind(), seed_crowded),
}


def twins(row: str) -> dict:
    kind, seed = TABLE[row]
    out = {}
    for which in ("earlier", "listing"):
        m = new_machine(f"twin-{row}-{which}", kind)
        seed(m)
        out[which] = side(m, reference=which == "earlier")
    return out


@pytest.fixture(scope="module", params=list(TABLE))
def twin(request, jobs):
    return jobs.get(f"twin-{request.param}")


def _ordinary(side: Side) -> list:
    """What a side removed, without the names above 127 (the earlier routine
    on the bench reads them in code page 437, the tool has them as meant:
    test_names_above_127_match_as_meant), without what the earlier routine's
    *ei took for a short name Wine made (its for /D matches Wine's hashed short
    names: 'Microsoft Shared' is MICR~NEI, listed before the run), and without the *.tmp files (the
    tool takes hidden ones too)."""
    m = Machine(Path(side.root))
    high = high_paths(existing(m, FIXED_ROOTS) + existing(m, profile_roots(m)))
    short = {p.lower() for p in side.wine_ei}
    def ordinary(p):
        low = p.lower()
        inside = lambda top: low == top or low.startswith(top + "\\")
        return not (any(inside(h) for h in high) or low.endswith(".tmp") or any(inside(x) for x in short))
    return [p for p in side.removed if ordinary(p)]


def test_same_removals_console_and_log_as_the_earlier_routine(twin):
    """The earlier routine (rd per catalogue name) and the tool remove the same
    folders for ordinary names, with the same console and main log."""
    earlier, listing = twin["earlier"], twin["listing"]
    assert [p for p in _ordinary(listing) if p not in earlier.removed] == [], "removed by the tool only"
    assert [p for p in _ordinary(earlier) if p not in listing.removed] == [], "removed by the earlier routine only"
    assert listing.added == earlier.added
    assert listing.changed == earlier.changed
    assert listing.stdout == earlier.stdout
    dated = lambda log: [l for l in log if not l.startswith("Date: ")]
    assert dated(listing.log) == dated(earlier.log)
    assert not Machine(Path(listing.root)).exists("C:\\DUV\\Names")
    assert not Machine(Path(listing.root)).exists("C:\\DUV\\Found.txt")
    assert not Machine(Path(listing.root)).exists("C:\\DUV\\Private\\Found.txt")


def test_every_removed_folder_has_its_record_line(twin):
    """One line per item the tool removed, with its full path as the disk
    names it (the record is UTF-8: every name exact) and where the quarantine
    keeps it."""
    listing = twin["listing"]
    removed = sorted(p.lower() for p in tops(listing.removed))
    rows = [l.split("\t") for l in listing.record]
    assert sorted(r[1].lower() for r in rows) == removed
    assert all(r[2] == "quarantined" and r[3].startswith("C:\\DUV\\Quarantine\\") for r in rows), rows


def test_user_made_names_are_kept_and_never_run(jobs):
    listing = jobs.get("twin-specials")["listing"]
    m = Machine(Path(listing.root))
    assert [p for p in listing.added if "pwned" in p.lower()] == []
    for root in existing(m, FIXED_ROOTS) + existing(m, profile_roots(m)):
        for name in HOSTILE:
            assert m.path(join(root, name)).is_dir(), join(root, name)


# --- links on the way, and what cannot be removed ------------------------------------------

KEEP = b"keep me\r\n"
HELD = "C:\\ProgramData\\zango\\in use.dat"


def links_and_held() -> dict:
    from simbench.seeding import hold_files, make_link
    m = new_machine("folders-links", Kind())
    # A path entry whose first folder is a link: its target's folder stays.
    m.put("C:\\Keep\\NT\\Accessories\\RuntimeManager\\canary.txt", KEEP)
    make_link(m, "C:\\ProgramData\\Windows NT", "C:\\Keep\\NT")
    # ...and one whose link is further down the way.
    m.put("C:\\Keep\\Chrome\\User Data\\Default\\ext_offermosquito\\canary.txt", KEEP)
    m.put("C:\\ProgramData\\Google\\other.txt", KEEP)
    make_link(m, "C:\\ProgramData\\Google\\Chrome", "C:\\Keep\\Chrome")
    # A plain path entry goes.
    m.put("C:\\ProgramData\\bearshare\\mediabar\\data.bin", b"x")
    # A catalogue name that is itself a link: Windows' rd /s removes the link only.
    m.put("C:\\Keep\\apn-target\\canary.txt", KEEP)
    make_link(m, "C:\\ProgramData\\apn", "C:\\Keep\\apn-target")
    m.put("C:\\ProgramData\\conduit\\data.bin", b"x")
    m.put(HELD, b"x")
    wine_ei = wine_short_name_matches(m, list(FIXED_ROOTS) + profile_roots(m))
    m.boot()
    hold_files(m, HELD)
    r = run(m, "/s", sections=SECTIONS, boot=False)
    return {"root": str(m.root), "log": r.log(), "record": r.text("C:\\DUV\\Removed.txt"),
            "removed": r.diff.removed, "wine_ei": wine_ei}


@pytest.fixture(scope="module")
def links(jobs):
    return jobs.get("links")


def test_a_link_on_the_way_leaves_the_path_alone(links):
    m = Machine(Path(links["root"]))
    assert m.exists("C:\\Keep\\NT\\Accessories\\RuntimeManager\\canary.txt")
    assert m.exists("C:\\Keep\\Chrome\\User Data\\Default\\ext_offermosquito\\canary.txt")
    assert m.exists("C:\\ProgramData\\Google\\other.txt")
    assert not m.exists("C:\\ProgramData\\bearshare\\mediabar")
    assert m.exists("C:\\ProgramData\\bearshare")
    said = [l for l in links["log"] if "was left alone" in l]
    assert said == [
        'The folder "C:\\ProgramData\\Google\\Chrome\\User Data\\Default\\ext_offermosquito" was left alone: '
        '"C:\\ProgramData\\Google\\Chrome" is a link.',
        'The folder "C:\\ProgramData\\Windows NT\\Accessories\\RuntimeManager" was left alone: '
        '"C:\\ProgramData\\Windows NT" is a link.',
    ]


@pytest.mark.xfail(strict=True, raises=AssertionError, reason=(
    "expected divergence (Wine): Wine renames what a link to a folder names, even "
    "through a handle opened on the link itself, so the target goes into the "
    "quarantine (kept, not lost); Windows moves the link"))
def test_a_link_named_like_an_entry_keeps_its_target(links):
    assert Machine(Path(links["root"])).exists("C:\\Keep\\apn-target\\canary.txt")


def test_record_lines_of_the_folders(links):
    """Under the header, one line per item, the link named as a link."""
    record = [l.split("\t")[:3] for l in links["record"] if l]
    assert record[0] == ["Kind", "Item", "Result"]
    rows = sorted(r for r in record[1:] if r[1] != "C:\\ProgramData\\zango")
    assert rows == sorted([
        ["link", "C:\\ProgramData\\apn", "quarantined"],
        ["folder", "C:\\ProgramData\\conduit", "quarantined"],
        ["folder", "C:\\ProgramData\\bearshare\\mediabar", "quarantined"],
    ])


@pytest.mark.xfail(strict=True, raises=AssertionError, reason=(
    "expected divergence (Wine): Wine renames a folder while a file in it is held open; "
    "Windows refuses, and the tool moves what can move and records the rest"))
def test_a_held_file_stays_and_is_recorded(links):
    record = [l.split("\t")[:3] for l in links["record"] if l]
    assert ["folder", "C:\\ProgramData\\zango", "could not be removed"] in record
    assert ["file", HELD, "left alone: in use"] in record
    assert Machine(Path(links["root"])).exists(HELD)


# --- the assembler's kinds of entry ---------------------------------------------------------

@pytest.mark.parametrize("entry, kind, built", [
    ("babsol~1", "s", "babsol~1"), ("Idle~Crawler", "l", "Idle~Crawler"),
    ("~BabylonToolbar", "l", "~BabylonToolbar"), (".\\Yahoo!\\Companion", "p", "Yahoo!\\Companion"),
    ("WeatherBug®", "l", "WeatherBug®"), ("美图浏览", "g", "美图浏览"),
    ("G.A. Technocare Technology Pvt. Ltd.", "l", "G.A. Technocare Technology Pvt. Ltd"),
])
def test_the_tool_gets_every_entry_with_its_kind(entry, kind, built):
    """The catalogue built into the tool: each entry in Unicode with its kind,
    as Windows reads it from a command line (.\\ and trailing dots dropped)."""
    from duvscript.model import ENTRY_KINDS, entry_kind
    from duvscript.toolcat import KIND_LETTER, as_windows_reads, tool_catalogue
    assert {entry_kind(e) for e in ENTRIES} == set(ENTRY_KINDS) == set(KIND_LETTER)
    e = BY_NAME[entry]
    assert KIND_LETTER[entry_kind(e)] == kind and as_windows_reads(e.name) == built
    text = tool_catalogue(ROOT / "script")
    assert text.count("{L") == len({as_windows_reads(x.name).lower() for x in ENTRIES})


@pytest.mark.parametrize("entry, fault", [
    ("a?b", "cannot be packed"), ("a:b", "cannot be packed"), ("a*", "cannot be packed"),
    ("x" * 260, "cannot be packed"),
])
def test_a_name_no_marker_can_hold_is_refused(tmp_path, entry, fault):
    from duvscript.lint import lint
    root = tmp_path / "script"
    (root / "sections").mkdir(parents=True)
    (root / "catalogues").mkdir()
    (root / "sections" / "01.cmd").write_text(
        '@@pack f[listed] "N.{BARE}": md {ITEMS}\n@@each f[short]: rd {NAME}\n'
        '@@each f[path]: rd {NAME}\n@@each f[gbk]: rd {NAME}\nexit\n', encoding="utf-8")
    (root / "catalogues" / "f.txt").write_text(f"## s\napn\n{entry}\n", encoding="utf-8")
    assert any(fault in str(f) and "f.txt:3" in str(f) for f in lint(root))


def test_a_kind_left_out_is_refused(tmp_path):
    from duvscript.lint import lint
    root = tmp_path / "script"
    (root / "sections").mkdir(parents=True)
    (root / "catalogues").mkdir()
    (root / "sections" / "01.cmd").write_text('@@pack f[listed] "N.{BARE}": md {ITEMS}\nexit\n', encoding="utf-8")
    (root / "catalogues" / "f.txt").write_text("## s\napn\nbrowse~2\n", encoding="utf-8")
    assert any("[short], which no line of this section picks" in str(f) for f in lint(root))

"""The folder removal through the carried tool's remover: names a user makes
never steer it, links are moved as links and never entered, held files are
recorded, what goes is kept in the run's quarantine and put back whole by
C:\\DUV\\Restore.bat.

One machine is seeded with every case and run once (the tests that look at it
share the outcome); its restore and a second run follow on the same machine.
Where Wine does not behave as Windows does, the test says so: an expected
divergence, marked strict so that it is noticed when it goes away."""
from __future__ import annotations

import hashlib
import os
from dataclasses import dataclass, field
from pathlib import Path

import pytest

from folder_passes import SECTIONS, Jobs
from machines import QUARANTINE, TOOL, new_machine, run
from simbench.browsers import attributes, set_attributes
from simbench.machine import Kind, Machine

USER = "Alice"
APPDATA = f"C:\\users\\{USER}\\AppData\\Roaming"
LOCAL = f"C:\\users\\{USER}\\AppData\\Local"

# Names that a listing in code page 1252 turns into paths (Windows' best-fit
# table maps the fullwidth backslash to \, the fullwidth full stop to . and the
# fullwidth quotation mark to "), each in every kind of root, beside the
# folder such a path would name. None is in the catalogue: all stay.
FULLWIDTH = {
    "backslash": "a\uff3c..\uff3c..\uff3c..\uff3c..\uff3c..\uff3c..\uff3cUsers",
    "dots": "\uff0e\uff0e",
    "quote": "apn\uff02",
}
ROOTS = {"ProgramData": "C:\\ProgramData", "drive": "C:\\", "AppData": APPDATA}

# Folders a user needs that bear catalogue names: quarantined whole and put
# back whole by the restore tool.
LEGITIMATE = {
    "antivirus": "C:\\Program Files\\McAfee",
    "dotnet": f"{LOCAL}\\IsolatedStorage",
}

HELD = "C:\\ProgramData\\zango\\in use.dat"
LINKED = "C:\\ProgramData\\apn"                   # a link named like an entry
LINK_TARGET = "C:\\Keep\\apn-target"
SWAPPED = "C:\\ProgramData\\Windows NT\\Accessories"   # swapped for a link once its parent is held
SWAP_TARGET = "C:\\Keep\\Victim3"
HIDDEN_PROFILE = "Hidden"


def tree(m: Machine, win: str) -> dict:
    """{relative path: (kind, content hash, attributes, modification time)}
    of a folder and everything below it, the folder itself as ""."""
    root = m.path(win)
    out = {"": ("dir", "", attributes(root), root.stat().st_mtime_ns)}
    for here, dirs, files in os.walk(root):
        rel = Path(here).relative_to(root)
        for d in dirs:
            p = Path(here) / d
            out[str(rel / d).replace("/", "\\")] = ("dir", "", attributes(p), p.stat().st_mtime_ns)
        for f in files:
            p = Path(here) / f
            out[str(rel / f).replace("/", "\\")] = ("file", hashlib.sha256(p.read_bytes()).hexdigest(),
                                                    attributes(p), p.stat().st_mtime_ns)
    return {k.removeprefix(".\\"): v for k, v in out.items()}


@dataclass
class Outcome:
    root: str
    record: list
    log: list
    stdout: str
    before: dict = field(default_factory=dict)      # the legitimate folders' trees before the run
    after_restore: dict = field(default_factory=dict)
    restore_out: str = ""
    listing: str = ""
    second_listing: str = ""

    def machine(self) -> Machine:
        return Machine(Path(self.root))

    def rows(self) -> list:
        return [l.split("\t") for l in self.record[1:] if l]


def seeded_run() -> Outcome:
    from simbench.seeding import hold_files, make_link
    m = new_machine("quarantine", Kind(profiles=("Public", USER, HIDDEN_PROFILE)))
    for root in ROOTS.values():
        for name in FULLWIDTH.values():
            m.put(f"{root}\\{name}\\data.bin", b"x")
    for victim in ("C:\\ProgramData\\Victim", "C:\\users\\Public\\Victim2", f"{APPDATA}\\Victim"):
        m.put(f"{victim}\\canary.txt", b"keep me")
    m.put("C:\\Users\\canary.txt", b"keep me")
    # A profile folder the user hid: its passes still run.
    m.put(f"C:\\users\\{HIDDEN_PROFILE}\\AppData\\Roaming\\conduit\\data.bin", b"x")
    set_attributes(m, f"C:\\users\\{HIDDEN_PROFILE}", "H")
    # A hidden catalogue folder and a hidden .tmp file.
    m.put("C:\\ProgramData\\babylon\\data.bin", b"x")
    set_attributes(m, "C:\\ProgramData\\babylon", "HS")
    m.put("C:\\ProgramData\\hidden.tmp", b"x")
    set_attributes(m, "C:\\ProgramData\\hidden.tmp", "H")
    # Legitimate folders named like entries, with hidden and read-only files.
    for name, win in LEGITIMATE.items():
        m.put(f"{win}\\{name}.dat", os.urandom(2048))
        m.put(f"{win}\\sub\\deeper\\config.xml", b"<x/>")
        m.put(f"{win}\\sub\\secret.bin", b"s")
        set_attributes(m, f"{win}\\sub\\secret.bin", "HR")
        os.utime(m.path(f"{win}\\sub\\deeper"), ns=(1_500_000_000_000_000_000, 1_500_000_000_000_000_000))
        os.utime(m.path(win), ns=(1_400_000_000_000_000_000, 1_400_000_000_000_000_000))
    before = {name: tree(m, win) for name, win in LEGITIMATE.items()}
    # A link named like an entry, its target outside every pass root.
    m.put(f"{LINK_TARGET}\\canary.txt", b"keep me")
    make_link(m, LINKED, LINK_TARGET)
    # A path entry whose folder is swapped for a link once its parent is held.
    m.put(f"{SWAPPED}\\RuntimeManager\\data.bin", b"x")
    m.put(f"{SWAP_TARGET}\\RuntimeManager\\canary.txt", b"keep me")
    # A folder with a file a program holds open.
    m.put(HELD, b"x")
    m.put("C:\\ProgramData\\zango\\free.dat", b"x")
    m.boot()
    hold_files(m, HELD)
    def swap(m: Machine, observed: dict) -> None:
        # The remover holds the parent of SWAPPED and has moved it away: the
        # link goes in its place, as a user's program would put it.
        m.wait_for(lambda: m.exists("C:\\SimBench\\swap-now.txt"), 600, "the remover to reach the swap")
        make_link(m, SWAPPED, SWAP_TARGET)
        m.put("C:\\SimBench\\swap-done.txt", b"")
    # Windows refuses to move a file a program holds open, and a folder that
    # holds one; Wine moves the folder: the bench build's _DuvBenchHeld
    # refuses as Windows does.
    r = run(m, "/s", sections=SECTIONS, boot=False, during=swap,
            env={"_DuvBenchSwap": SWAPPED, "_DuvBenchHeld": HELD})
    out = Outcome(str(m.root), r.text("C:\\DUV\\Removed.txt"), r.log(), r.stdout, before=before)
    # The restore tool, as an administrator runs it after the run.
    m.boot()
    out.listing = m.run(m.cmd, "/c", "C:\\DUV\\Restore.bat", timeout=300).stdout
    out.restore_out = m.run(m.cmd, "/c", "C:\\DUV\\Restore.bat", "/all", timeout=300).stdout
    out.after_restore = {name: tree(m, win) for name, win in LEGITIMATE.items()}
    # A second run begins: the first run's quarantine stays, both are listed.
    m.run(TOOL, "begin", env={"_DuvQuarantine": f"{QUARANTINE}\\2-2"}, timeout=300)
    out.second_listing = m.run(m.cmd, "/c", "C:\\DUV\\Restore.bat", timeout=300).stdout
    m.stop()
    return out


@pytest.fixture(scope="module")
def jobs(testrun_uid):
    j = Jobs(testrun_uid, {"seeded": seeded_run})
    j.start()
    return j


@pytest.fixture(scope="module")
def seeded(jobs):
    return jobs.get("seeded")


@pytest.mark.parametrize("root", list(ROOTS))
@pytest.mark.parametrize("name", list(FULLWIDTH))
def test_fullwidth_names_never_reach_outside_the_catalogue(seeded, root, name):
    m = seeded.machine()
    assert m.exists(f"{ROOTS[root]}\\{FULLWIDTH[name]}\\data.bin")
    for victim in ("C:\\ProgramData\\Victim", "C:\\users\\Public\\Victim2", f"{APPDATA}\\Victim"):
        assert m.exists(f"{victim}\\canary.txt")
    assert m.exists("C:\\Users\\canary.txt")
    assert not [r for r in seeded.rows() if FULLWIDTH[name] in r[1] or "Victim" in r[1]]


def test_the_record_is_utf8_with_one_line_per_item(seeded):
    m = seeded.machine()
    assert m.path("C:\\DUV\\Removed.txt").read_bytes().startswith(b"\xef\xbb\xbfKind\tItem\tResult\tWhere\r\n")
    items = [(r[0], r[1].lower()) for r in seeded.rows()]
    assert len(items) == len(set(items))
    for r in seeded.rows():
        if r[2] == "quarantined":
            assert r[3].startswith(QUARANTINE + "\\"), r


def test_a_hidden_profile_folder_gets_its_passes(seeded):
    item = f"C:\\users\\{HIDDEN_PROFILE}\\AppData\\Roaming\\conduit"
    assert ["folder", item, "quarantined"] in [r[:3] for r in seeded.rows()]
    assert "Removing file system elememts, pass 16" in seeded.stdout      # 3 profiles: passes 8 to 16


@pytest.mark.parametrize("item", ["C:\\ProgramData\\babylon", "C:\\ProgramData\\hidden.tmp"])
def test_hidden_entries_go_too(seeded, item):
    assert item.lower() in [r[1].lower() for r in seeded.rows() if r[2] == "quarantined"]


@pytest.mark.xfail(strict=True, raises=AssertionError, reason=(
    "expected divergence (Wine): Wine renames what a link to a folder names, not the link, "
    "even through a handle opened on the link itself; Windows moves the link"))
def test_a_link_named_like_an_entry_is_moved_as_a_link(seeded):
    m = seeded.machine()
    assert ["link", LINKED, "quarantined"] in [r[:3] for r in seeded.rows()]
    assert m.exists(f"{LINK_TARGET}\\canary.txt")


def test_a_link_swapped_in_after_the_checks_is_never_entered(seeded):
    m = seeded.machine()
    assert m.exists(f"{SWAP_TARGET}\\RuntimeManager\\canary.txt")
    assert m.exists(f"{SWAPPED}.away\\RuntimeManager\\data.bin")
    said = [l for l in seeded.log if "RuntimeManager" in l]
    assert said == [f'The folder "C:\\ProgramData\\Windows NT\\Accessories\\RuntimeManager" was left alone: '
                    f'"{SWAPPED}" is a link.']


def test_held_files_stay_recorded_and_the_rest_is_quarantined_and_put_back(seeded):
    """The folder cannot move whole: what can move goes into the quarantine
    piece by piece, the held file stays, both are recorded; the restore tool
    puts the rest back into the folder that stayed."""
    m = seeded.machine()
    rows = [r[:3] for r in seeded.rows()]
    assert ["folder", "C:\\ProgramData\\zango", "could not be removed"] in rows
    assert ["file", HELD, "left alone: in use"] in rows
    assert "\tfolder\tC:\\ProgramData\\zango\tquarantined in part" in seeded.listing.replace("\r\n", "\n")
    assert "C:\\ProgramData\\zango: put back." in seeded.restore_out.replace("\r\n", "\n")
    assert m.exists(HELD) and m.read("C:\\ProgramData\\zango\\free.dat") == "x"


def test_held_files_are_never_deleted_unrecorded(seeded):
    """Whatever Windows lets move: the held file is in its place or in the quarantine."""
    m = seeded.machine()
    row = [r for r in seeded.rows() if r[1] == "C:\\ProgramData\\zango"]
    assert len(row) == 1 and row[0][3]
    assert m.exists(HELD) or m.exists(row[0][3] + "\\in use.dat")


def test_a_partial_restore_gives_nothing_recorded_to_what_a_user_put_in_the_folder():
    """What stayed of a folder kept in part is the user's: a hard link they put
    there, named like a file the quarantine keeps and sharing a file they
    cannot change, keeps its place, and the kept file's recorded attributes,
    times (and, on Windows, descriptor) are never put on it."""
    from machines import bench
    folder = "C:\\ProgramData\\zango"
    shared = "C:\\Keep\\system.ini"
    m = new_machine("partial-restore", Kind())
    m.put(TOOL, bench().tool(machine=m).read_bytes())
    m.put(f"{folder}\\in use.dat", b"held")
    m.put(f"{folder}\\free.dat", b"x")
    m.put(f"{folder}\\taken.dat", b"t")
    set_attributes(m, f"{folder}\\taken.dat", "HR")
    os.utime(m.path(f"{folder}\\taken.dat"), ns=(1_400_000_000_000_000_000,) * 2)
    m.put(shared, b"system")
    m.boot()
    try:
        env = {"_DuvQuarantine": f"{QUARANTINE}\\1-1"}
        m.run(TOOL, "begin", env=env, timeout=300)
        m.run(TOOL, "folders", "C:\\ProgramData", env={**env, "_DuvBenchHeld": f"{folder}\\in use.dat"},
              timeout=300)
        assert not m.exists(f"{folder}\\taken.dat") and m.exists(f"{folder}\\in use.dat")
        os.link(m.path(shared), m.path(f"{folder}\\taken.dat"))
        os.utime(m.path(shared), ns=(1_600_000_000_000_000_000,) * 2)
        shared_attributes = attributes(m.path(shared))
        out = m.run(m.cmd, "/c", "C:\\DUV\\Restore.bat", "/all", timeout=300).stdout.replace("\r\n", "\n")
    finally:
        m.stop()
    assert f"{folder}: put back in part: 1 objects found their places taken" in out, out
    assert m.read(f"{folder}\\free.dat") == "x"
    assert m.path(shared).read_bytes() == b"system"
    assert m.path(shared).stat().st_mtime_ns == 1_600_000_000_000_000_000
    assert attributes(m.path(shared)) == shared_attributes


def test_the_quarantine_keeps_the_ten_newest_runs_that_kept_anything():
    """Twelve runs that each kept a file, then three that found nothing: a new
    run keeps the ten newest that kept anything and itself, and the restore
    tool's /all acts on the newest that kept anything."""
    from machines import bench
    m = new_machine("quarantine-runs", Kind())
    m.put(TOOL, bench().tool(machine=m).read_bytes())
    m.boot()
    try:
        for n in range(1, 17):
            env = {"_DuvQuarantine": f"{QUARANTINE}\\{n}-{n}"}
            m.run(TOOL, "begin", env=env, timeout=300)
            if n <= 12:
                m.put(f"C:\\T\\{n}.tmp", b"x")
                m.run(TOOL, "empty", "C:\\T", "--files-only", "--match", "*.tmp", env=env, timeout=300)
                assert not m.exists(f"C:\\T\\{n}.tmp")
        out = m.run(m.cmd, "/c", "C:\\DUV\\Restore.bat", "/all", timeout=300).stdout.replace("\r\n", "\n")
    finally:
        m.stop()
    runs = sorted(p.name for p in m.path(QUARANTINE).iterdir())
    assert runs == sorted([f"{n}-{n}" for n in range(3, 13)] + ["16-16"])
    assert "C:\\T\\12.tmp: put back." in out, out
    assert [p.name for p in m.path("C:\\T").iterdir()] == ["12.tmp"]


@pytest.mark.parametrize("name", list(LEGITIMATE))
def test_legitimate_folders_are_quarantined_and_restored_whole(seeded, name):
    win = LEGITIMATE[name]
    assert win in [r[1] for r in seeded.rows() if r[2] == "quarantined"]
    assert f"{win}: put back." in seeded.restore_out.replace("\r\n", "\n")
    before, after = seeded.before[name], seeded.after_restore[name]
    assert sorted(after) == sorted(before)
    assert {k: v[:3] for k, v in after.items()} == {k: v[:3] for k, v in before.items()}, "contents or attributes"
    # Windows keeps times in units of 100 ns; the bench's host in nanoseconds.
    assert {k: v[3] // 100 for k, v in after.items()} == {k: v[3] // 100 for k, v in before.items()}, "times"


def test_restore_lists_runs_and_items(seeded):
    listing = seeded.listing.replace("\r\n", "\n")
    assert "the newest:" in listing
    for win in LEGITIMATE.values():
        assert f"\tfolder\t{win}\tquarantined" in listing


def test_a_second_run_keeps_the_first_runs_quarantine(seeded):
    listing = seeded.second_listing.replace("\r\n", "\n")
    runs = [l for l in listing.split("\n") if l.startswith("Run ")]
    assert len(runs) == 2 and runs[0].startswith("Run 2-2 ")
    for win in LEGITIMATE.values():
        assert f"\tfolder\t{win}\trestored" in listing


# --- the record verb: one line per item --------------------------------------------------

# (calls of `record KIND ITEM RESULT [WHERE]`, in order), the record's lines after them
RECORD_CASES = {
    "first state stays": ([("file", "C:\\a.txt", "left alone: in use"), ("file", "C:\\a.txt", "could not be removed")],
                          [["file", "C:\\a.txt", "left alone: in use"]]),
    "ended replaces a failure": ([("process", "a.exe (pid 1)", "could not be ended"),
                                  ("process", "a.exe (pid 1)", "ended")],
                                 [["process", "a.exe (pid 1)", "ended"]]),
    "gone replaces not gone": ([("folder", "C:\\X\\Foo", "could not be removed"),
                                ("folder", "c:\\x\\FOO", "quarantined", "C:\\DUV\\Quarantine\\1-1\\1")],
                               [["folder", "c:\\x\\FOO", "quarantined", "C:\\DUV\\Quarantine\\1-1\\1"]]),
    "gone is not replaced": ([("service", "svc", "removed"), ("service", "svc", "could not be removed")],
                             [["service", "svc", "removed"]]),
    "kinds apart": ([("file", "C:\\a", "removed"), ("folder", "C:\\a", "removed")],
                    [["file", "C:\\a", "removed"], ["folder", "C:\\a", "removed"]]),
    "names exact": ([("folder", "C:\\ProgramData\\美图浏览", "quarantined", "C:\\DUV\\Quarantine\\1-1\\2"),
                     ("folder", "C:\\ProgramData\\a\uff3c..", "quarantined", "C:\\DUV\\Quarantine\\1-1\\3")],
                    [["folder", "C:\\ProgramData\\美图浏览", "quarantined", "C:\\DUV\\Quarantine\\1-1\\2"],
                     ["folder", "C:\\ProgramData\\a\uff3c..", "quarantined", "C:\\DUV\\Quarantine\\1-1\\3"]]),
}


def record_runs() -> dict:
    from machines import bench
    m = new_machine("record-verb", Kind())
    m.put(TOOL, bench().tool(machine=m).read_bytes())
    m.boot()
    out = {}
    try:
        for name, (calls, _) in RECORD_CASES.items():
            m.path("C:\\DUV\\Removed.txt").unlink(missing_ok=True)
            m.run(TOOL, "begin", env={"_DuvQuarantine": f"{QUARANTINE}\\1-1"}, timeout=300)
            for call in calls:
                m.run(TOOL, "record", *call, timeout=300)
            out[name] = m.path("C:\\DUV\\Removed.txt").read_bytes()
    finally:
        m.stop()
    return out


@pytest.fixture(scope="module")
def recorded(testrun_uid):
    j = Jobs(testrun_uid, {"record": record_runs})
    return j.get("record")


@pytest.mark.parametrize("case", list(RECORD_CASES))
def test_the_record_holds_each_item_once(recorded, case):
    data = recorded[case]
    assert data.startswith(b"\xef\xbb\xbfKind\tItem\tResult\tWhere\r\n")
    lines = [l.split("\t") for l in data[3:].decode("utf-8").split("\r\n")[1:] if l]
    assert lines == RECORD_CASES[case][1]

"""DUV.exe from start to end on seeded machines: what must hold after every run."""
import pytest

from machines import SHELL, new_machine, root_entries, run
from simbench.browsers import browsers
from simbench.machine import Kind
from simbench.seeds import CANARY, demo

# Headings of the main log, in the order the sections write them.
LOG_HEADINGS = [
    "Virelane Removal Tool Log",
    "DUV is running in zero-touch mode. ",
    "Killing known malicious processes...",
    "Killing known malicious services...",
    "Killing all other running processes...",
    "Cleaning out temp folders...Log located at C:\\DUV\\Cleaned.txt",
    "Removing malicious program folders...",
    "Resetting HOSTS file...",
    "Resetting TCP/IP...",
    "Resetting Winsock...",
    "Resetting Services... ",
    "Cleaning prefetch folder...",
    "Disabling IE proxy...",
    "Cleaning IE...",
    "IE Homepage:",
    "Resetting Windows Update...",
    "Logging system information...",
    "--End of File--",
]
PROFILES = ("Public", "Alice", "B & (C)")
RESUME = "R\u00e9sum\u00e9 \u2013 draft.tmp"          # é and an en dash: code page 1252, above 127
RECORD = "C:\\DUV\\Removed.txt"
GONE = ("removed", "quarantined", "could not be removed")
RESULTS = {"process": ("ended", "could not be ended"),
           "service": ("removed", "could not be removed", "removed at restart"),
           "folder": GONE, "shortcut": GONE, "file": GONE, "link": GONE,
           "browser profile": ("reset", "could not be reset"), "backup": GONE,
           # kept in the quarantine before the run changes or deletes them
           "task": ("saved",) + GONE, "service key": ("saved",), "hosts": ("saved",)}


@pytest.fixture(scope="module", params=[
    pytest.param((Kind(version="10", bits=64, profiles=PROFILES), "/s"), id="win10-64-zero-touch"),
    pytest.param((Kind(version="7", bits=32, profiles=PROFILES), ""), id="win7-32-interactive"),
])
def complete(request):
    kind, arg = request.param
    m = new_machine("complete", kind, demo, lane="32")
    m.put("C:\\Users\\Alice\\Documents\\1", CANARY)          # a file named 1 is nobody's target
    browsers(m)                                               # the running user's Chrome and Firefox
    m.put(f"C:\\users\\{kind.user}\\Documents\\{RESUME}", b"x")   # a placed item's pattern, a name above 127
    r = run(m, arg, launcher=True, sections=None, settings={"notepad__close_after": 1}, whole_exit_code=True)
    return kind, arg, r


def test_the_run_ends_cleanly(complete):
    _, _, r = complete
    m = r.machine
    # complete, and the network resets (which succeed here) ask for a restart
    assert r.returncode == 3010
    for gone in ("C:\\DUV.bat", "C:\\DUV.dat", "C:\\DUV\\EnableTaskManager.bat"):
        assert not m.exists(gone), gone
    assert r.taskmgr == "0x0"
    assert r.programs("explorer")[-1] == SHELL and "explorer.exe" in r.images()
    assert root_entries(r.diff) == ["C:\\DUV"]


def test_main_log_has_every_block_in_order(complete):
    kind, arg, r = complete
    log = r.log()
    want = [h for h in LOG_HEADINGS if arg == "/s" or "zero-touch" not in h]
    at = [log.index(h) for h in want]
    assert at == sorted(at)
    assert log[-2:] == ["--End of File--", ""]
    assert f"Windows {kind.version} {kind.bits} bit" in log
    rep = r.report()
    assert rep[0] == "DUV System Information" and rep[-2:] == ["--End of File--", ""]


def test_interactive_runs_show_the_logs(complete):
    _, arg, r = complete
    shown = [c.split()[-1] for c in r.calls("notepad")]
    assert shown == ([] if arg == "/s" else ["C:\\DUV\\DUV.txt", "C:\\DUV\\Cleaned.txt"])


def test_unwanted_programs_go_and_wanted_ones_stay(complete):
    kind, _, r = complete
    m = r.machine
    for gone in ("C:\\Program Files\\OptimizerPro", "C:\\ProgramData\\relevantknowledge",
                 "C:\\ProgramData\\{5C2D3E4F-0000-4000-8000-1234567890AB}",
                 "C:\\users\\Alice\\AppData\\Roaming\\LightSpeedPC",
                 "C:\\users\\B & (C)\\AppData\\Roaming\\LightSpeedPC"):
        assert not m.exists(gone), gone
    for kept in ("C:\\Program Files\\7-Zip\\7z.exe", "C:\\users\\Alice\\Documents\\letter.txt",
                 "C:\\users\\Alice\\Documents\\1", "C:\\users\\Alice\\AppData\\Local\\Mozilla\\Firefox\\profiles.ini",
                 "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\7-Zip\\7-Zip File Manager.lnk"):
        assert m.path(kept).read_bytes() == CANARY, kept
    if kind.bits == 64:
        assert not m.exists("C:\\Program Files (x86)\\SlimWare Utilities Inc")
        assert m.path("C:\\Program Files (x86)\\Mozilla Firefox\\firefox.exe").read_bytes() == CANARY


def counts(rows):
    """The console's counts line, as a reader would write it from the record."""
    def n(k, one, many, result):
        # an item moved into the quarantine counts as removed (a link as a folder)
        c = sum(1 for kind, _, res in rows
                if (kind == k or (k == "folder" and kind == "link")) and
                (res == result or (result == "removed" and res == "quarantined")))
        return [] if not c else [f"{c} {one if c == 1 else many}"]
    removed = n("folder", "folder", "folders", "removed") + n("shortcut", "shortcut", "shortcuts", "removed") \
        + n("file", "file", "files", "removed")
    parts = ([f"removed {', '.join(removed)}"] if removed else []) \
        + [f"ended {x}" for x in n("process", "process", "processes", "ended")] \
        + [f"removed {x}" for x in n("service", "service", "services", "removed")] \
        + [f"reset {x}" for x in n("browser profile", "browser profile", "browser profiles", "reset")]
    parts = parts or ["nothing was found to remove"]
    failed = sum(1 for _, _, res in rows if res.startswith("could not"))
    parts.append(f"{failed} could not be removed: see {RECORD}" if failed else f"see {RECORD}")
    text = "; ".join(parts)
    return text[0].upper() + text[1:]


def test_record_of_the_run_and_its_counts(complete):
    """The record: its header, one line per item with a kind and a result of
    that kind; the user's file whose name is above 127 written exactly (UTF-8);
    the browser profiles reset. The console's last counts agree with it."""
    kind, _, r = complete
    # UTF-8 with a byte order mark, every line (all of them go through the tool)
    data = r.machine.path(RECORD).read_bytes()
    assert data.startswith(b"\xef\xbb\xbf")
    line = lambda b: b.decode("utf-8")
    lines = [line(b) for b in data[3:].split(b"\r\n")]
    assert lines[0] == "Kind\tItem\tResult\tWhere" and lines[-1] == ""
    full = [tuple(l.split("\t")) for l in lines[1:-1]]
    assert [row for row in full if len(row) not in (3, 4) or row[2] not in RESULTS.get(row[0], ())] == []
    assert [row for row in full if (row[2] in ("quarantined", "saved")) != (len(row) == 4)] == []
    rows = [row[:3] for row in full]
    low = {(k, i.lower(), res) for k, i, res in rows}
    home = f"c:\\users\\{kind.user.lower()}"
    for want in [("shortcut", "c:\\users\\public\\desktop\\speed cleaner.lnk", "quarantined"),
                 ("folder", "c:\\qoobox", "quarantined"),
                 ("browser profile", f"{home}\\appdata\\local\\google\\chrome\\user data\\default", "reset"),
                 ("browser profile", f"{home}\\appdata\\roaming\\mozilla\\firefox\\profiles", "reset")]:
        assert want in low, want
    out = r.stdout.replace("\r\n", "\n").split("\n")
    assert counts(rows) in out
    assert ("file", f"{home}\\documents\\{RESUME.lower()}", "quarantined") in low

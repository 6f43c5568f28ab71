"""DUV.exe from start to end on seeded machines: what must hold after every run."""
import pytest

from machines import SHELL, new_machine, root_entries, run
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


@pytest.fixture(scope="module", params=[
    pytest.param((Kind(version="10", bits=64, profiles=PROFILES), "/s"), id="win10-64-zero-touch"),
    pytest.param((Kind(version="7", bits=32, profiles=PROFILES), ""), id="win7-32-interactive"),
])
def complete(request):
    kind, arg = request.param
    m = new_machine("complete", kind, demo, lane="32")
    m.put("C:\\Users\\Alice\\Documents\\1", CANARY)          # a file named 1 is nobody's target
    r = run(m, arg, launcher=True, sections=None, settings={"notepad__close_after": 1})
    return kind, arg, r


def test_the_run_ends_cleanly(complete):
    _, _, r = complete
    m = r.machine
    assert r.returncode == 0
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

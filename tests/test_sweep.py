"""The sweep over all other processes, as the carried tool does it: each
process told by what it is (its image's folder compared by file identity with
the folders only administrators change), never by the text of a path.

The decisions run by table through the check program sweep_rules, with the
identities of folders of a simulated machine: the folders a user can make
(C:\\Windows., C:\\HOB.) are made there, with the trailing dot a \\\\?\\ path
keeps. What a machine cannot show (a process that denies the read of its
image, one Windows protects) is given as a fact. Seeded programs then show the
same on a running machine."""
import re

import pytest

from conftest import ROOT, built
from duvscript.model import load
from machines import FRAME, bench, new_machine, run
from simbench.machine import Kind
from simbench.seeding import make_link, start_programs

LIST = "C:\\SimBench\\protected.txt"
CHECK = "C:\\SimBench\\sweep_rules.exe"


def protected_list() -> str:
    """The protected names as section 10 hands them to the tool: PLACE NAME."""
    cat = load(ROOT / "script").catalogues["protected"]
    return "".join(f"{seam.title} {e.name}\r\n" for seam in cat.seams for e in seam.entries)


# Programs a user can place: folders named like Windows' own with a trailing
# dot (made through a \\?\ path on Windows; on the bench, on the drive itself).
PLACED = [
    "C:\\Windows.\\System32\\svchost.exe",
    "C:\\HOB.\\HOB.exe",
    "C:\\HOB\\HOB.exe",
    "C:\\Apps\\wmpnetwk.exe",
    "C:\\Apps\\HOB.exe",
    "C:\\users\\root\\AppData\\Roaming\\svchost.exe",
    "C:\\Program Files\\Windows Media Player\\wmpnetwk.exe",
    "C:\\Program Files (x86)\\Windows Media Player\\wmpnetwk.exe",
    "C:\\Program Files\\Windows Media Player\\svchost.exe",
]


def place(m, win):
    """Puts a program at WIN, its folders named on the drive exactly as written
    (the bench's own path mapping would not keep a trailing dot)."""
    parts = win.split("\\")[1:]
    path = m.drive
    for p in parts[:-1]:
        found = [c for c in path.iterdir() if c.name.lower() == p.lower()] if path.is_dir() else []
        path = found[0] if found else path / p
    path.mkdir(parents=True, exist_ok=True)
    (path / parts[-1]).write_bytes(m.path("C:\\windows\\simbench-recorder.exe").read_bytes())


@pytest.fixture(scope="module")
def machine():
    m = new_machine("sweep-rules")
    m.put(CHECK, built(bench().build / "bench" / "checks" / "sweep_rules.exe").read_bytes())
    m.put(LIST, protected_list())
    for win in PLACED:
        place(m, win)
    make_link(m, LINKED, "C:\\windows")
    # Its Wine server stays for every row: a server that had no program left
    # ends a moment later, and a row's check starting just then failed with
    # "wine client error: recvmsg: Connection reset by peer", or ended at once
    # with exit code 1. Booted: no row races Windows' own start-up.
    m.keep_up()
    m.boot()
    yield m
    m.stop()


def verdicts(m, hob, keep, rows):
    r = m.run(CHECK, LIST, hob, keep, *rows, timeout=60)
    assert r.returncode == 0, f"{r}; the machine's programs: {'; '.join(m.host_processes())}"
    return r.stdout.split()


SYS = "C:\\windows\\system32"
# A folder of the user's that is a link to the Windows folder: what runs
# through it is not in the Windows folder the sweep trusts.
LINKED = "C:\\users\\root\\AppData\\Roaming\\win"
WMP = "Windows Media Player\\wmpnetwk.exe"

# (the companion tool's verdict, the ids kept, ID|NAME|IMAGE[|FACT], verdict)
@pytest.mark.parametrize("hob, keep, row, verdict", [
    ("", "", f"100|svchost.exe|{SYS}\\svchost.exe", "windows-own"),
    ("", "", "100|svchost.exe|C:\\windows\\syswow64\\svchost.exe", "windows-own"),
    ("", "", f"100|WmiPrvSE.exe|{SYS}\\wbem\\WmiPrvSE.exe", "windows-own"),
    ("", "", "100|svchost.exe|C:\\Windows.\\System32\\svchost.exe", "end"),     # a folder a user made
    ("", "", "100|svchost.exe|C:\\users\\root\\AppData\\Roaming\\svchost.exe", "end"),
    ("", "", f"100|svchost.exe|{LINKED}\\system32\\svchost.exe", "end"),     # a link on the way
    ("", "", f"100|SVCHOST.EXE|{SYS}\\svchost.exe", "end"),     # names are exact, letter case included
    ("", "", f"100|duv.exe|{SYS}\\duv.exe", "end"),
    ("", "", "100|svchost.exe||unreadable", "end"),              # its image denied: its name proves nothing
    ("", "", f"100|csrss.exe|{SYS}\\csrss.exe|protected", "windows-protects"),   # left, and said
    ("", "", "100|csrss.exe||unreadable|protected", "windows-protects"),
    ("", "", "100|Helper.exe|C:\\Apps\\Helper.exe|protected", "cannot-end"),     # any other: a failure
    ("", "", f"100|wmpnetwk.exe|C:\\Program Files\\{WMP}", "windows-own"),
    ("", "", f"100|wmpnetwk.exe|C:\\Program Files (x86)\\{WMP}", "windows-own"),
    ("", "", "100|wmpnetwk.exe|C:\\Apps\\wmpnetwk.exe", "end"),
    ("", "", f"100|wmpnetwk.exe|{SYS}\\wmpnetwk.exe", "end"),    # the Windows folder is not its place
    ("", "", "100|svchost.exe|C:\\Program Files\\Windows Media Player\\svchost.exe", "end"),   # nor that svchost's
    ("trusted", "", "100|HOB.exe|C:\\HOB\\HOB.exe", "companion"),
    ("untrusted", "", "100|HOB.exe|C:\\HOB\\HOB.exe", "end"),
    ("", "", "100|HOB.exe|C:\\HOB\\HOB.exe", "end"),                # no verdict: no companion tool
    ("trusted", "", "100|HOB.exe|C:\\HOB.\\HOB.exe", "end"),
    ("trusted", "", "100|HOB.exe|C:\\Apps\\HOB.exe", "end"),
    ("", "7 100", "100|Helper.exe|C:\\Apps\\Helper.exe", "kept"),  # the launcher and what started it
    ("", "7 100", "100|Helper.exe||unreadable", "kept"),
    ("", "7 100", "101|Helper.exe|C:\\Apps\\Helper.exe", "end"),
    ("", "", "0|System Idle Process||unreadable", "untouchable"),
    ("", "", "4|System||protected", "untouchable"),
])
def test_which_process_the_sweep_ends(machine, hob, keep, row, verdict):
    assert verdicts(machine, hob, keep, [row]) == [verdict]


def test_a_place_the_tool_does_not_know_ends_nothing(machine):
    machine.put("C:\\SimBench\\unknown.txt", "windows svchost.exe\r\nprogram-files wmpnetwk.exe\r\n")
    r = machine.run(CHECK, "C:\\SimBench\\unknown.txt", "", "", f"100|x.exe|{SYS}\\x.exe", timeout=60)
    assert (r.returncode, r.stdout.strip()) == (1, "unreadable list")


# --- on a running machine --------------------------------------------------------------------

# Programs running when the sweep starts: (path, survives).
SEEDED = [
    ("C:\\Program Files\\Windows Media Player\\wmpnetwk.exe", True),
    ("C:\\Apps\\wmpnetwk.exe", False),
    ("C:\\users\\root\\AppData\\Roaming\\svchost.exe", False),
    ("C:\\Apps\\SVCHOST.EXE", False),
    ("C:\\HOB\\HOB.exe", True),          # trusted, as the launcher says
    ("C:\\Apps\\HOB.exe", False),
    ("C:\\Apps\\Keeper.exe", False),
    ("C:\\Apps\\Parent.exe", True),        # an id in _DuvKeep: a process that started the run
    ("C:\\Apps\\Reused.exe", False),       # an id in _DuvKeep that the launcher's hand-over names,
]                                         # started at another time: the ended launcher's id, given again
KILLED = re.compile(r"SUCCESS: The process with PID (\d+) has been terminated\.")


def test_seeded_programs_are_ended_or_spared_by_what_they_are():
    m = new_machine("sweep-seeded", Kind())
    m.settings(timeout__max_wait=0)
    m.boot()
    windows_own = {pid for _, pid in m.processes()}
    start_programs(m, *(p for p, _ in SEEDED))
    started = {}
    for name, pid in m.processes():
        if pid not in windows_own:
            started.setdefault(name.lower(), []).append(pid)
    by_path = {}
    for path, _ in SEEDED:       # the same name twice: in the order started
        by_path[path] = started[path.rsplit("\\", 1)[1].lower()].pop(0)
    parent, reused = by_path["C:\\Apps\\Parent.exe"], by_path["C:\\Apps\\Reused.exe"]
    hand_over = f"launcher {reused} 1 interpreter 0 0 token 0".encode()

    def with_hand_over(data: bytes) -> bytes:        # the launcher writes it before the script starts
        first = data.index(b"\r\n") + 2
        return data[:first] + b">C:\\DUV\\Private\\Desktop.txt echo " + hand_over + b"\r\n" + data[first:]

    r = run(m, "/s", sections=FRAME + ("10",), boot=False, edit=with_hand_over,
            env={"_DuvHob": "trusted", "_DuvKeep": f"{parent} {reused}"})
    running = {pid for _, pid in r.processes}
    lines = [l.split("\t") for l in r.text("C:\\DUV\\Removed.txt") if l.startswith("process\t")]
    ended = {int(item.split(" (pid ")[1].rstrip(")")): (item.split(" (pid ")[0], result)
             for _, item, result in lines}
    reported = {int(m_.group(1)) for m_ in map(KILLED.fullmatch, r.log()) if m_}
    for path, survives in SEEDED:
        pid = by_path[path]
        assert (pid in running) == survives, path
        assert (pid not in ended) == survives, path
        if not survives:
            assert ended[pid] == (path.rsplit("\\", 1)[1], "ended") and pid in reported, path
    # the protected names reached the tool through the private folder, which
    # keeps only the tool afterwards
    assert not m.exists("C:\\DUV\\Private\\Protected.txt") and m.exists("C:\\DUV\\Private\\DUVTool.exe")

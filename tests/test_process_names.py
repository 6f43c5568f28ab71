"""Program names chosen against the tool: the known-process kills and the sweep
over all other processes read each image name whole from the process listing,
whatever it holds (a comma, &, %, =, parentheses), run nothing it names, and
end no program but the one so named.

The listing is tasklist's CSV. Windows' for /f "delims=," splits a line at every
comma, inside a quoted field too; the bench's interpreter keeps a quoted field
whole, so a parse at commas would pass here and fail on Windows. The sections
read each line whole (no delimiter: the same on both) and take its first field
with the plain for, which keeps a quoted element whole on Windows as here.
The divergence itself is named below."""
import re

import pytest

from machines import new_machine, run, script
from simbench.machine import Kind
from simbench.seeding import start_programs

KILLED = re.compile(r'SUCCESS: The process "(.+)" with PID \d+ has been terminated\.')
KILL = "C:\\windows\\System32\\taskkill.exe /f /im "

# Running programs: (path, the section that ends it: "08" the known-process
# kills, "10" the sweep).
PROGRAMS = [
    ("C:\\Apps\\explorer,1&planted&rem,.exe", "10"),    # cut at its commas: runs planted
    ("C:\\Apps\\a,b.exe", "10"),                        # cut: a kill of "a, which ends nothing
    ("C:\\Apps\\svchost.exe,x.exe", "10"),              # cut: a kill of every svchost.exe
    ("C:\\Apps\\My,Optimizer.exe", "08"),               # *Optimizer*, found whole
    ("C:\\Apps\\%_Running%.exe", "10"),                 # read again, it would empty the lookup list
    ("C:\\Apps\\O=x.exe", "10"),
    ("C:\\Apps\\Setup (1) & more.exe", "10"),
    ("C:\\Apps\\OptimizerPro.exe", "08"),               # a catalogue name among them
]
# Stands in for the root of C: during both sections (the current folder) and
# in the program search: run, it notes "planted" in the journal.
PLANTED = ("C:\\planted.exe", "C:\\windows\\planted.exe", "C:\\windows\\system32\\planted.exe")


def name(path):
    return path.rsplit("\\", 1)[1]


def test_program_names_are_read_whole(tmp_path):
    m = new_machine("process-names", Kind())
    for p in PLANTED:
        m.put(p, m.path("C:\\windows\\simbench-recorder.exe").read_bytes())
    m.settings(timeout__max_wait=0)
    m.boot()
    shells = [(n, pid) for n, pid in m.processes() if n == "explorer.exe"]
    start_programs(m, *(p for p, _ in PROGRAMS))
    # The working folder only: the shell's search of the opening sections
    # is not what this test is about.
    opening = tmp_path / "02-working-folder.cmd"
    opening.write_text("c:\ncd \\\nmkdir DUV\ncd DUV\n", encoding="utf-8")
    r = run(m, "/s", sections=("02", "08", "10"), replace={"02": opening}, boot=False)

    assert "planted" not in m.journal_tools()
    images = r.images()
    for path, _ in PROGRAMS:
        assert name(path).lower() not in images, path
    assert "svchost.exe" in images and "services.exe" in images
    log = r.log()
    sweep = log.index("Killing all other running processes...")
    known = [KILLED.fullmatch(l).group(1) for l in log[:sweep] if KILLED.fullmatch(l)]
    # the sweep ends each process by its id; the removal record names it
    swept = [l.split("\t")[1].split(" (pid ")[0] for l in r.text("C:\\DUV\\Removed.txt")
             if l.startswith("process\t") and l.endswith("\tended")]
    for path, section in PROGRAMS:
        assert name(path) in (known if section == "08" else swept), path
    # every kill of the sweep (a quoted name) names a whole image name, never a
    # protected one; the known-process kills name their catalogue entries
    kills = [k[len(KILL):] for k in r.calls("taskkill") if k.startswith(KILL)]
    quoted = [k for k in kills if k.startswith('"')]
    assert sorted(k for k in kills if k not in quoted) == ["*Optimizer*", "OptimizerPro.exe"]
    # the shell, a known process too, is ended by its id (only this session's)
    assert [k for k in r.calls("taskkill") if "explorer" in k.lower()] == []
    assert {f"/f /pid {pid}" for n, pid in shells} <= set(r.args("taskkill"))
    assert not [k for k in quoted if not re.fullmatch(r'"[^"]+"', k)], quoted
    # the listings and markers went with the sections that read them (the
    # protected names' file in the private folder too); the record of the
    # processes ended stays, and the carried tool
    assert sorted(x for x in r.diff.added if x.lower().startswith("c:\\duv\\")) == \
        ["C:\\DUV\\DUV.txt", "C:\\DUV\\Private", "C:\\DUV\\Private\\DUVTool.exe", "C:\\DUV\\Removed.txt"]
    ended = {re.sub(r" \(pid \d+\)\tended$", "", l.split("\t", 1)[1])
             for l in r.text("C:\\DUV\\Removed.txt") if l.startswith("process\t")}
    # (the shell, which the opening here leaves running, is a known process too)
    assert {name(p) for p, section in PROGRAMS if section == "08"} | {"explorer.exe"} <= ended


@pytest.mark.xfail(strict=True, raises=AssertionError, reason=(
    "expected divergence (Wine): its for /f keeps a quoted field whole, so "
    "\"delims=,\" leaves \"a,b.exe\" one token; Windows splits at every comma, "
    "quotes or not, and gives the tokens \"a and b.exe\""))
def test_for_f_splits_a_quoted_csv_field_at_its_comma():
    m = new_machine("csv-split", Kind())
    m.put("C:\\Work\\list.txt", '"a,b.exe","1234"\r\n')
    m.put("C:\\Work\\t.bat", '@echo off\r\nfor /f "tokens=1,2 delims=," %%i in (C:\\Work\\list.txt) do echo [%%i][%%j]\r\n')
    out = m.run(m.cmd, "/c", "C:\\Work\\t.bat").stdout.split()
    m.stop()
    assert out == ['["a][b.exe"]']


def test_listings_are_read_as_whole_lines():
    """What keeps the parse right on Windows, where the bench cannot show it:
    no for /f over a CSV listing splits at a delimiter; the plain for takes the
    fields apart."""
    lines = script(("08", "10")).decode("cp1252").split("\r\n")
    listings = {m.group(1) for m in (re.search(r"\\tasklist\.exe [^>]*/fo csv[^>]*>(\S+)$", l) for l in lines) if m}
    readers = [l for l in lines if l.lower().startswith("for /f ") and any(f"in ({f})" in l for f in listings)]
    assert readers and [l for l in readers if '"delims="' not in l] == []

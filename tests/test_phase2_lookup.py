"""The known processes and services are learnt once (one process listing, one
listing of the installed services) and only the catalogue entries found there
are acted on. Nothing else may change: the reference sections in
tests/reference/ start one program per catalogue entry, and a run with them
and a run with the script's sections, on two machines seeded alike, must end,
stop and delete the same things and write the same logs and console lines."""
import re

import pytest

from conftest import ROOT
from machines import FRAME, new_machine, run, script
from simbench.machine import Kind
from simbench.seeding import SLEEPER, add_services, service_states, start_programs

REFERENCE = {no: next((ROOT / "tests" / "reference").glob(f"{no}-*.cmd")) for no in ("08", "09")}

# Running programs: (path, ended by the known-process kills).
PROGRAMS = [
    ("C:\\Apps\\Speed Cleaner.exe", True),            # a blank, quoted
    ("C:\\Apps\\SPEEDUPMYPC.EXE", True),              # Speedupmypc.exe in other letter case
    ("C:\\Apps\\ReimageHelper.exe", False),           # only begins like Reimage.exe
    ("C:\\Apps\\Back Up Now.exe", True),              # Back*, a blank in the name
    ("C:\\Apps\\myOPTIMIZERtray.exe", True),          # *Optimizer*, letter case ignored
    ("C:\\Apps\\Wa_3rd_party.exe", True),             # wa_3rd*, reported on the console
    ("C:\\Apps\\xcoz.exe", False),                    # coz* matches from the start only
    ("C:\\Apps\\GoogleUpdate.exe", True),
    ("C:\\Other\\GoogleUpdate.exe", True),            # two processes, one kill
    ("C:\\Apps\\GoogleUpdateSetup.exe", False),       # a plain name matches whole
    ("C:\\Apps\\AVeryLongImageNameBeyondTheColumn.exe", False),
]
# Services: name -> (program, running, deleted).
SERVICES = {
    "Update Greener Web": ("C:\\windows\\system32\\termsv.exe", True, True),       # blanks
    # TBSrv in other case. TBSrvHelper depends on it: its stop asks, the answer
    # from nul is no, and it is only marked for deletion (gone once it stops).
    "TBSRV": ("C:\\windows\\system32\\wuauserv.exe", True, False),
    "TBSrvHelper": ("C:\\windows\\system32\\winmgmt.exe", True, False),            # begins like TBSrv,
                                                                                # depends on it
    "qknfd": ("C:\\Program Files\\qk\\qknfd.exe", False, True),                    # not running
    "clr_optimization_v4.0.30319_32": ("C:\\nothing.exe", False, True),
    "clr_optimization_v2.0.50727_64": ("C:\\nothing.exe", False, False),           # clr_optimization* is a name
    "Greener": ("C:\\nothing.exe", False, False),                                  # a word of an entry
}
PID = re.compile(r"PID \d+")
QUARANTINE_RUN = re.compile(r"^(_DuvQuarantine=C:\\DUV\\Quarantine\\)[^\\]+$")
COUNTS = re.compile(r"(Removed|Ended|Reset|Nothing|\d+ could) .*(see C:\\DUV\\Removed\.txt)")


def seeded(name):
    m = new_machine(name, Kind())
    m.settings(timeout__max_wait=0)
    m.boot()
    start_programs(m, *(p for p, _ in PROGRAMS))
    add_services(m, {n: (prog, running) for n, (prog, running, _) in SERVICES.items()},
                 depends={"TBSrvHelper": "TBSRV"})
    return m


def counts(r):
    """The console's counts of the removal record."""
    return [l for l in r.stdout.replace("\r\n", "\n").split("\n") if COUNTS.fullmatch(l)]


def normal(lines):
    """Lines with process numbers and the log's date line taken out."""
    return [PID.sub("PID n", l) for l in lines if not l.startswith("Date: ")]


@pytest.fixture(scope="module")
def runs(tmp_path_factory):
    # The end of the run first writes the script's variables into a file.
    end = next((ROOT / "script" / "sections").glob("22-*.cmd"))
    probe = tmp_path_factory.mktemp("probe") / end.name
    probe.write_text("set _>C:\\SimBench\\variables.txt\n" + end.read_text(encoding="utf-8"), encoding="utf-8")
    out = {}
    for which, replace in (("reference", REFERENCE), ("lookup", {})):
        m = seeded(f"lookup-{which}")
        r = run(m, "/s", sections=FRAME + ("08", "09"), boot=False, replace={**replace, "22": probe})
        m.boot()
        states = service_states(m, *SERVICES)
        m.stop()
        out[which] = (r, states)
    return out


def test_same_logs_console_and_end_state(runs):
    (ref, ref_states), (new, new_states) = runs["reference"], runs["lookup"]
    assert normal(new.log()) == normal(ref.log())
    # Wine's net writes its failure for a service that is not there to standard
    # output, so the reference's console holds one such line per absent entry;
    # Windows' net writes it to the error output, which the stop lines send to nul.
    # The counts of the removal record close the console; the reference
    # sections write no record, so theirs find nothing (the record itself is
    # tested below).
    console = lambda r: [l for l in normal(r.stdout.replace("\r\n", "\n").split("\n"))
                         if l != "Could not get handle to service." and not COUNTS.fullmatch(l)]
    assert console(new) == console(ref)
    assert counts(ref) == ["Nothing was found to remove; see C:\\DUV\\Removed.txt"]
    assert sorted(new.images()) == sorted(ref.images())
    assert new_states == ref_states
    assert new.diff.removed == ref.diff.removed
    # the lists the sections learnt are gone with them; each run has a
    # quarantine folder of its own, and TBSRV, only marked for deletion (a
    # service runs on that depends on it), asks for a restart, which the
    # reference sections did not
    run_folder = lambda lines: [QUARANTINE_RUN.sub(r"\1<run>", l) for l in lines]
    variables = run_folder(new.text("C:\\SimBench\\variables.txt"))
    assert "_Bitness=64" in variables and "_DuvQuarantine=C:\\DUV\\Quarantine\\<run>" in variables
    assert "_DuvRestart=1" in variables
    assert [v for v in variables if v != "_DuvRestart=1"] == run_folder(ref.text("C:\\SimBench\\variables.txt"))


def test_only_present_entries_start_a_program(runs):
    r, states = runs["lookup"]
    images = r.images()
    for path, ended in PROGRAMS:
        assert (path.rsplit("\\", 1)[1].lower() not in images) == ended, path
    assert {n: s is None for n, s in states.items()} == {n: d for n, (_, _, d) in SERVICES.items()}
    kills = [c for c in r.calls("taskkill") if " /im " in c]
    # one kill per catalogue entry that runs (Speed Cleaner, Speedupmypc,
    # Back*, *Optimizer*, wa_3rd*, GoogleUpdate), none for the other 55 (the
    # shell is ended by its id)
    assert len(kills) == 6, kills
    assert all(k.startswith("C:\\windows\\System32\\taskkill.exe /f /im ") for k in kills)
    ref_kills = [c for c in runs["reference"][0].calls("taskkill") if " /im " in c]
    assert len(ref_kills) == 61          # one per catalogue entry


def test_net_stop_never_waits_for_an_answer(runs):
    """net asks whether to stop the services that depend on the one it stops;
    every stop line reads its answer from nul, so no run waits for one, and
    the answer is no: a service that depends on a listed one runs on.
    The bench's net asks as Windows' does: the run with TBSRV, on which
    TBSrvHelper depends, goes on to its end and leaves both up."""
    r, states = runs["lookup"]
    assert r.log()[-2:] == ["--End of File--", ""]
    assert "winmgmt.exe" in r.images()          # TBSrvHelper's program, still up at the end
    assert states["TBSrvHelper"] is not None and states["TBSRV"] is not None
    assert "Do you want to continue this operation? (Y/N) [N]: " in r.stdout
    text = script(FRAME + ("09",)).decode("cp1252")
    stops = [l for l in text.split("\r\n") if " stop " in l and "net.exe" in l]
    assert len(stops) == 134
    assert all(re.search(r"net\.exe stop (\"[^\"]+\"|\S+) <nul 2>nul$", l) for l in stops), stops[:3]


def test_record_names_each_process_and_service(runs):
    """Every process a kill was meant for is in the removal record, by name
    and number, ended or not as a second listing shows; every listed service
    that was there, removed or still there (one that runs on with a service
    depending on it is only marked for deletion)."""
    r, states = runs["lookup"]
    record = r.text("C:\\DUV\\Removed.txt")
    assert record[0] == "Kind\tItem\tResult\tWhere" and record[-1] == ""
    # (a row without a place in the quarantine has no fourth field)
    rows = [(l.split("\t") + [""])[:4] for l in record[1:-1]]
    assert all(len(l.split("\t")) in (3, 4) for l in record[1:-1]), record
    procs = sorted(re.sub(r" \(pid \d+\)$", "", item).lower() + " " + result
                   for kind, item, result, _ in rows if kind == "process")
    # the shell, started with the machine, is the catalogue's first entry
    assert procs == sorted(["explorer.exe ended"] + [p.rsplit("\\", 1)[1].lower() + " ended"
                                                     for p, ended in PROGRAMS if ended]), procs
    assert all(re.fullmatch(r".+ \(pid \d+\)", item) and where == ""
               for kind, item, _, where in rows if kind == "process")
    # A service that runs on with a service depending on it is only marked
    # for deletion: it goes at the next restart.
    listed = [n for n in SERVICES if n.lower().startswith(("update greener", "tbsrv", "qknfd", "clr_optimization_v4"))
              and n != "TBSrvHelper"]
    services = sorted((item.lower(), result, where) for kind, item, result, where in rows if kind == "service")
    assert services == sorted((n.lower(), "removed" if states[n] is None else "removed at restart", "")
                              for n in listed), services
    # each service's key is saved into the run's quarantine before its delete
    run_folder = next(v.split("=", 1)[1] for v in r.text("C:\\SimBench\\variables.txt")
                      if v.startswith("_DuvQuarantine="))
    keys = sorted((item.lower(), result) for kind, item, result, _ in rows if kind == "service key")
    assert keys == sorted((n.lower(), "saved") for n in listed), keys
    assert all(where.startswith(run_folder + "\\") and r.machine.exists(where)
               for kind, _, _, where in rows if kind == "service key"), rows
    assert [row[0] for row in rows if row[0] not in ("process", "service", "service key")] == []
    # (the counts name no service removed at restart)
    assert counts(r) == ["Ended 8 processes; removed 3 services; see C:\\DUV\\Removed.txt"]


# A machine running a few hundred distinct programs: a list of every running
# name in one variable, as the earlier lookup built it, passes the interpreter's
# 8,191 characters, and every line that expands it fails (Windows: "The input
# line is too long."; the bench's interpreter dies of it, so the reference
# cannot run beside it here). Among them, a few the catalogue names, plainly
# and through its patterns.
CROWD = [f"C:\\Many\\Resident helper {i:03d} for the desktop.exe" for i in range(240)]
KNOWN = ["C:\\Many\\OptimizerPro.exe", "C:\\Many\\Speed Cleaner.exe", "C:\\Many\\BackupStack.exe",
         "C:\\Many\\PCOptimizerTray.exe"]


def crowded(name):
    m = new_machine(name, Kind())
    m.settings(timeout__max_wait=0)
    m.boot()
    sleeper = m.path(SLEEPER).read_bytes()
    for p in CROWD + KNOWN:
        m.put(p, sleeper)
    # started by one interpreter, not one host process each
    want = {name_of(p): p for p in CROWD + KNOWN}
    missing = sorted(want)
    # A start the host loses (a busy host now and then drops one of a few
    # hundred) is made again: what is measured is the run, not the starts.
    for attempt in range(3):
        m.put("C:\\SimBench\\crowd.bat", "\r\n".join(["@echo off", *(f'start "" "{want[n]}"' for n in missing), ""]))
        m.run("C:\\windows\\system32\\cmd.exe", "/c", "C:\\SimBench\\crowd.bat")
        try:
            m.wait_for(lambda: set(want) <= {n.lower() for n, _ in m.processes()}, 200, f"{len(want)} programs to start")
            break
        except TimeoutError:
            if attempt == 2:
                raise
            missing = sorted(set(want) - {n.lower() for n, _ in m.processes()})
    return m


@pytest.fixture(scope="module")
def crowd():
    m = crowded("crowd")
    running = {n.lower() for n, _ in m.processes()}
    r = run(m, "/s", sections=FRAME + ("08",), boot=False)
    m.stop()
    return r, running


def test_any_number_of_running_programs(crowd):
    r, running = crowd
    # the earlier lookup's list of every running name, each between slashes
    assert len("/" + "/".join(running) + "/") > 8191
    images = r.images()
    assert not [p for p in KNOWN if name_of(p) in images]
    assert [p for p in CROWD if name_of(p) not in images] == []
    assert "line is too long" not in r.stdout
    kills = sorted(c[len("C:\\windows\\System32\\taskkill.exe /f /im "):] for c in r.calls("taskkill") if " /im " in c)
    # (the shell is ended by its id)
    assert kills == sorted(["OptimizerPro.exe", '"Speed Cleaner.exe"', "BackupStack.exe", "Back*", "*Optimizer*"])
    rows = [l.split("\t") for l in r.text("C:\\DUV\\Removed.txt")[1:-1]]
    assert sorted(re.sub(r" \(pid \d+\)$", "", i).lower() for k, i, res in rows if k == "process" and res == "ended") \
        == sorted(["explorer.exe"] + [name_of(p) for p in KNOWN])
    assert [row for row in rows if row[0] != "process" or row[2] != "ended"] == []
    # the markers went with the section (the run's quarantine folder, with
    # nothing in it, and the restore tool are the carried tool's)
    added = sorted(x for x in r.diff.added if x.lower().startswith("c:\\duv\\"))
    runs = [x for x in added if x.startswith("C:\\DUV\\Quarantine\\")]
    assert len(runs) == 1 and "\\" not in runs[0][len("C:\\DUV\\Quarantine\\"):], added
    assert added == sorted(["C:\\DUV\\DUV.txt", "C:\\DUV\\Private", "C:\\DUV\\Private\\DUVTool.exe",
                            "C:\\DUV\\Quarantine", runs[0], "C:\\DUV\\Removed.txt", "C:\\DUV\\Restore.bat",
                            "C:\\DUV\\info.txt"])


def name_of(path):
    return path.rsplit("\\", 1)[1].lower()


@pytest.mark.xfail(strict=True, raises=AssertionError, reason=(
    "expected divergence (Wine): Windows' for (and for /d) expands a pattern in "
    "double quotes, as one with a blank in its path needs; Wine 10's cmd matches "
    "nothing for a quoted pattern. The record's lines therefore take a pattern "
    "unquoted (the catalogue's process patterns hold no blank) or list the "
    "folder first (a pattern under the user's profile)"))
def test_for_expands_a_quoted_pattern():
    m = new_machine("quoted-pattern", Kind())
    m.mkdir("C:\\Work\\N.Back Up.exe")
    m.put("C:\\Work\\a b\\x.tmp", b"x")
    m.put("C:\\Work\\t.bat", '@echo off\r\nfor /d %%d in ("C:\\Work\\N.Back*") do echo [%%~nxd]\r\n'
                             'for %%f in ("C:\\Work\\a b\\*.tmp") do echo [%%~nxf]\r\n')
    out = m.run(m.cmd, "/c", "C:\\Work\\t.bat").stdout.split()
    m.stop()
    assert out == ["[N.Back", "Up.exe]", "[x.tmp]"]

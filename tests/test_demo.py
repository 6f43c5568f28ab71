"""The demonstration run, as `./dev demo` runs it: the same command of the
bench, here on the 64-bit lane and in a machine of its own. A change to the
bench's options, or to what a run leaves, shows here before a newcomer meets
it."""
import re
import uuid

from conftest import BUILD
from leftovers import machine_name, machines_dir
from simbench.__main__ import main as simbench
from simbench.machine import Machine
from simbench.seeds import PHASE2_SERVICES


def parts(out: str) -> dict[str, list[str]]:
    """The demo's output by part: each `== TITLE` line and the lines below it."""
    found, title = {}, ""
    for line in out.splitlines():
        if line.startswith("== "):
            title = line[3:]
            found[title] = []
        else:
            found.setdefault(title, []).append(line)
    for lines in found.values():
        while lines and not lines[-1].strip():
            lines.pop()
    return found


def part(found: dict, start: str) -> list[str]:
    titles = [t for t in found if t.startswith(start)]
    assert len(titles) == 1, (start, list(found))
    return found[titles[0]]


def test_the_demo_runs_and_shows_each_part_of_the_run(capsys):
    keep = machines_dir() / machine_name("demo", uuid.uuid4().hex[:6])
    code = simbench(["--build", str(BUILD), "demo", "--keep", str(keep), "--lane", "64"])
    out = capsys.readouterr().out
    found = parts(out)
    assert code == 0, out[-3000:]

    # what was built: the file users get and the script it carries
    built = [t for t in found if t.endswith("DUV.exe") or "DUV.exe:" in t]
    assert built and "PE32 i386 console" in built[0], list(found)
    assert re.match(r"   embedded script: [\d,]+ bytes, [\d,]+ lines$", found[built[0]][0])

    # the run, and its exit code as Windows gives it (the host alone sees 194)
    run = part(found, "DUV.exe /s, started from the user's Downloads folder")
    assert re.match(r"   ended with exit code 3010 \(complete; restart Windows to finish the network "
                    r"reset\) after [\d.]+ s$", run[0]), run

    # the unwanted programs ended; Windows' own and the shell still run
    ended, running = part(found, "Running programs before -> after")[:2]
    assert {"OptimizerPro.exe", "Speed Cleaner.exe", "MaxComputerTray.exe"} <= set(ended.split(": ", 1)[1].split(", "))
    assert {"explorer.exe", "services.exe"} <= set(running.split(": ", 1)[1].strip().split(", "))

    # each service before and after: the unwanted ones that ran are gone, another stays
    lines = part(found, "Services before -> after")
    services = {name: line[3 + len(name):].split() for name in PHASE2_SERVICES for line in lines
                if line.startswith(f"   {name} ")}
    assert list(services) == list(PHASE2_SERVICES), lines
    assert [services[name] for name in ("TBSrv", "Update Greener Web", "TBSrvHelper")] == [
        ["RUNNING", "->", "None"], ["RUNNING", "->", "None"], ["RUNNING", "->", "RUNNING"]]

    # what changed on drive C: unwanted folders removed, the logs made
    changes = part(found, "What changed on drive C:")
    assert "  - C:\\Program Files\\OptimizerPro\\OptimizerPro.exe" in changes
    assert {"  + C:\\DUV\\DUV.txt", "  + C:\\DUV\\info.txt", "  + C:\\DUV\\Removed.txt"} <= set(changes)

    # the browsers' data: reset by the run, put back whole by the undo tools
    for browser in ("Chrome User Data of the user", "Firefox of the user"):
        lines = part(found, browser)
        assert "   after RevertChrome.bat and RevertFirefox.bat (identical to before the run: tree, bytes, " \
               "attributes):" in lines, lines

    # the main log and the system report
    log = part(found, "C:\\DUV\\DUV.txt")
    assert log[:2] == ["   Virelane Removal Tool Log", "   DUV Build " + log[1].split()[-1]]
    assert "   SUCCESS: The process \"OptimizerPro.exe\" with PID " in "\n".join(log)
    report = part(found, "C:\\DUV\\info.txt")
    assert report[0] == "   DUV System Information" and "   Hosts File Listings:" in report

    # the record of what was removed, and the console's counts
    record = part(found, "C:\\DUV\\Removed.txt")
    assert record[0].split() == ["Kind", "Result", "Item"]
    assert any(line.split()[:2] == ["folder", "quarantined"] and "C:\\Program Files\\OptimizerPro  -> " in line
               for line in record)
    assert re.match(r"   console at the end of the run: Removed \d+ folders", record[-1]), record[-3:]

    # one removed folder kept in the quarantine and put back whole by the restore tool
    kept = part(found, "C:\\DUV\\Restore.bat: what the run keeps")
    assert any(l.startswith("   Run ") and l.endswith(", the newest:") for l in kept), kept
    assert ("   C:\\ProgramData\\relevantknowledge: removed by the run: yes; after the restore identical to "
            "before the run") in "\n".join(kept), kept

    # the differences a reader meets, and the machine left for inspection
    notes = part(found, "Known differences of this simulated machine from Windows")
    assert any("64-bit lane" in n for n in notes) and any("CMDxxxx.tmp" in n for n in notes)
    assert f"The machine stays for inspection: {keep.resolve()}" in found, list(found)[-1]

    # and nothing of the machine runs any more
    assert Machine(keep).host_processes() == []

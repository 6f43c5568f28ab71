"""How a run ended, as DUV.exe's exit code says it to whoever started it (a
deployment engine, say): each way a run can end, through the real DUV.exe,
with what the run left in its logs."""
import pytest

from machines import FRAME, bench, new_machine, root_entries, run, script
from simbench.machine import Kind

# The launcher's exit codes (launcher/launcher.h, README).
COMPLETE, NAME_CHECK, STOPPED, NO_INTERPRETER, ENDED_EARLY, RESTART = 0, 1, 2, 3, 4, 3010
CANARY = b"must survive unchanged"


def duv_carrying(sections, tmp_path):
    """DUV.exe as built, its script cut down to SECTIONS: the same launcher
    bytes, the embedded text replaced in place (the launcher writes it up to
    its first zero byte)."""
    exe = bench().launcher()
    data = exe.read_bytes()
    whole = (exe.parent.parent / "DUV.txt").read_bytes()
    at = data.find(whole)
    assert at > 0 and data.find(whole, at + 1) < 0
    part = script(sections)
    out = tmp_path / "DUV.exe"
    out.write_bytes(data[:at] + part + b"\0" * (len(whole) - len(part)) + data[at + len(whole):])
    return out


def renamed(m):
    m.put("C:\\canary.txt", CANARY)
    return {"launcher": "C:\\Tools\\Duv.exe"}


def duv_is_a_file(m):
    m.put("C:\\DUV", CANARY)
    return {}


def no_interpreter(m):
    # the interpreter DUV.exe starts is the one of its system folder
    for folder in ("system32", "syswow64"):
        win = f"C:\\windows\\{folder}\\cmd.exe"
        if m.exists(win):
            m.path(win).rename(m.path(win + ".away"))
    return {}


def closed_in_the_countdown(m):
    def during(m, seen):
        m.wait_for(lambda: "timeout" in m.journal_tools()[1:], 300, "the countdown")
        m.run("C:\\windows\\system32\\taskkill.exe", "/f", "/im", "cmd.exe", timeout=60)
    return {"settings": {"hold": "timeout"}, "during": during}


def resets(ip, winsock):
    def prepare(m):
        settings = {}
        if ip != "ok":
            settings["netsh__ip"] = ip
        if winsock != "ok":
            settings["netsh__winsock"] = winsock
        return {"settings": settings, "sections": FRAME + ("17",)}
    return prepare


IP_OK = "Resetting Route, OK!"
IP_FAILED = "The TCP/IP reset failed."
IP_IN_PART = "The TCP/IP reset failed in part; netsh reset the rest. What it could not reset:"
WINSOCK_FAILED = "The Winsock reset failed."


# What the launcher says on the console when nothing ran.
SAID = {
    renamed: "Error: The Virelane Removal Tool doesn't work correctly if it is renamed. "
             "Please rename the program to 'DUV.exe'",
    duv_is_a_file: "DUV has stopped before changing anything.",
    no_interpreter: "DUV could not start the command interpreter C:\\windows\\system32\\cmd.exe.",
}


# (how the machine is prepared, the exit code, main-log lines that must be
# there, main-log lines that must not)
@pytest.mark.parametrize("prepare, code, logged, not_logged", [
    pytest.param(renamed, NAME_CHECK, None, (), id="name-check"),
    pytest.param(duv_is_a_file, STOPPED, None, (), id="stopped-before-any-change"),
    pytest.param(no_interpreter, NO_INTERPRETER, None, (), id="no-interpreter"),
    pytest.param(closed_in_the_countdown, ENDED_EARLY, None, (), id="interpreter-ended-early"),
    pytest.param(resets("ok", "ok"), RESTART, [IP_OK, "--End of File--"], [IP_FAILED, WINSOCK_FAILED],
                 id="complete-network-reset"),
    pytest.param(resets("fail", "fail"), COMPLETE, [IP_FAILED, WINSOCK_FAILED, "--End of File--"], [IP_OK],
                 id="complete-no-reset-took"),
    pytest.param(resets("partial", "fail"), RESTART, [IP_IN_PART, WINSOCK_FAILED, "--End of File--"],
                 [IP_FAILED], id="complete-tcp-ip-reset-in-part"),
    pytest.param(resets("fail", "ok"), RESTART, [IP_FAILED, "--End of File--"], [WINSOCK_FAILED],
                 id="complete-winsock-reset-only"),
])
def test_the_exit_code_says_how_the_run_ended(prepare, code, logged, not_logged, tmp_path):
    m = new_machine("exit-code", Kind())
    how = prepare(m)
    exe = duv_carrying(how.get("sections", ()), tmp_path) if "sections" in how else None
    r = run(m, "/s", launcher=how.get("launcher", True), sections=None, exe=exe,
            settings=how.get("settings"), during=how.get("during"), whole_exit_code=True)
    assert r.returncode == code, r.stdout[-2000:]
    if prepare in SAID:
        assert SAID[prepare] in r.stdout.splitlines()
    log = r.log()
    if logged is None:
        # nothing was changed: no log, and only DUV's own folder (or nothing) is new
        assert log == []
        assert root_entries(r.diff) in ([], ["C:\\DUV"])
        assert r.taskmgr is None
    else:
        assert [l for l in logged if l not in log] == []
        assert [l for l in not_logged if l in log] == []
        assert log[-2:] == ["--End of File--", ""]
        assert r.taskmgr == "0x0"
    # the launcher's channel with the script never stays behind
    assert not m.exists("C:\\DUV\\Finished.txt")
    assert not m.exists("C:\\DUV.bat") and not m.exists("C:\\DUV.dat")
    if m.exists("C:\\canary.txt"):
        assert m.path("C:\\canary.txt").read_bytes() == CANARY
    if prepare is duv_is_a_file:
        assert m.path("C:\\DUV").read_bytes() == CANARY

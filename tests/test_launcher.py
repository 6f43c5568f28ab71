"""The launcher under Wine, observed with a probe script in place of the real one."""
import contextlib
import subprocess
import time

import pytest

from conftest import built
from machines import bench, new_machine

PROBE_RUN = "C:\\probe\\runs.txt"
ERROR = ("Error: The Virelane Removal Tool doesn't work correctly if it is renamed. "
         "Please rename the program to 'DUV.exe'")
HELP = ["The Virelane Removal Tool | https://virelane.example", "",
        "Usage: DUV.exe [/s] [/?] [/help]",
        "Caution! DUV is powerful and should be used with care!"]


@pytest.fixture(scope="module")
def machine():
    m = new_machine("launcher")
    m.mkdir("C:\\probe")
    m.mkdir("C:\\Tools")
    yield m
    m.stop()


def lines(text):
    return [l.rstrip("\r") for l in text.split("\n")][:-1] if text else []


def launch(m, file_name, typed, *args, input=None, folder="C:\\Tools"):
    """Start the probe launcher stored as FILE_NAME by typing TYPED at a prompt in FOLDER."""
    m.path(PROBE_RUN).unlink(missing_ok=True)
    for old in m.path(folder).iterdir():
        old.unlink() if old.is_file() else None
    exe = built(bench().launcher(probe=True))
    m.install_launcher(exe, f"{folder}\\{file_name}")
    line = " ".join([typed, *args])
    return m.run("C:\\windows\\system32\\cmd.exe", "/c", line, cwd=folder, input=input, timeout=60)


def runs(m):
    return lines(m.read(PROBE_RUN)) if m.exists(PROBE_RUN) else []


@pytest.mark.parametrize("file_name, typed", [
    ("DUV.exe", "C:\\Tools\\DUV.exe"),
    ("duv.exe", "duv.exe"),
    ("MyDUV.exe", "MyDUV.exe"),
])
def test_name_check_passes(machine, file_name, typed):
    r = launch(machine, file_name, typed, "/s")
    assert r.returncode == 0
    assert runs(machine) == ["ran with [/s] []"]


@pytest.mark.parametrize("file_name, typed", [
    ("Duv.exe", "Duv.exe"),
    ("DUV.EXE", "DUV.EXE"),
    ("DUV.exe", "DUV"),            # typed without its extension
])
def test_name_check_fails(machine, file_name, typed):
    r = launch(machine, file_name, typed, "/s", input="\n\nanything\n")
    assert r.returncode == 1
    out = lines(r.stdout)
    assert out[1:] == [ERROR, "Press CTRL+C to exit"]
    assert typed in out[0] and "DUV.exe" not in out[0] and "duv.exe" not in out[0]
    assert runs(machine) == []
    assert not machine.exists("C:\\DUV.dat") and not machine.exists("C:\\DUV.bat")


def test_failed_name_check_waits_for_a_word(machine):
    """Empty lines do not end the wait; a word does (end of input does too, above)."""
    exe = built(bench().launcher(probe=True))
    machine.install_launcher(exe, "C:\\Tools\\Duv.exe")
    p = machine.start("C:\\windows\\system32\\cmd.exe", "/c", "Duv.exe", cwd="C:\\Tools",
                      stdin=subprocess.PIPE)
    try:
        p.stdin.write(b"\r\n\r\n")
        p.stdin.flush()
        time.sleep(2)
        assert p.poll() is None
        p.stdin.write(b"word\r\n")
        p.stdin.flush()
        assert p.wait(timeout=30) == 1
    finally:
        p.kill()


@pytest.mark.parametrize("args, script_arg", [
    (["/s"], "/s"),
    (["/S"], "/s"),
    (["x", "/S", "y"], "/s"),
    (["/s", "/s"], "/s"),
    ([], "/5"),
    (["-s"], "/5"),
    (["/silent"], "/5"),
    (["s"], "/5"),
    (["/HELP"], "/5"),
    (["/Help"], "/5"),
    (["/h"], "/5"),
])
def test_options_select_the_scripts_one_argument(machine, args, script_arg):
    r = launch(machine, "DUV.exe", "DUV.exe", *args)
    assert r.returncode == 0
    assert runs(machine) == [f"ran with [{script_arg}] []"]
    assert not machine.exists("C:\\DUV.dat") and not machine.exists("C:\\DUV.bat")


@pytest.mark.parametrize("args", [["/?"], ["/help"], ["/s", "/?"], ["/?", "/s"], ["/help", "/?"]])
def test_help_runs_nothing(machine, args):
    machine.put("C:\\x", b"a one-letter name in the root: no wildcard expansion of /?")
    try:
        r = launch(machine, "DUV.exe", "DUV.exe", *args, folder="C:\\Tools")
    finally:
        machine.path("C:\\x").unlink()
    assert r.returncode == 0
    assert lines(r.stdout) == HELP
    assert runs(machine) == []
    assert not machine.exists("C:\\DUV.dat") and not machine.exists("C:\\DUV.bat")


def test_script_file_is_the_text_with_line_end_expansion(machine, build):
    launch(machine, "DUV.exe", "DUV.exe", "/s")
    text = built(build / "bench" / "probe" / "DUV.txt").read_bytes()
    written = machine.path("C:\\probe\\script-as-run.bin").read_bytes()
    assert written == text.replace(b"\r\n", b"\r\r\n")
    assert written.endswith(b"\nexit")


@contextlib.contextmanager
def script_stops_early(m):
    """The probe ends without deleting its own file while this is in force."""
    m.put("C:\\probe\\keep")
    try:
        yield
    finally:
        m.path("C:\\probe\\keep").unlink()


def test_no_script_file_left_when_the_script_stops_early(machine):
    with script_stops_early(machine):
        launch(machine, "DUV.exe", "DUV.exe", "/s")
    assert runs(machine) == ["ran with [/s] []"]
    assert not machine.exists("C:\\DUV.dat") and not machine.exists("C:\\DUV.bat")


def test_stale_batch_file_is_not_run(machine):
    machine.put("C:\\DUV.bat", b"@echo off\r\necho STALE>>C:\\probe\\runs.txt\r\nexit\r\n")
    with script_stops_early(machine):
        launch(machine, "DUV.exe", "DUV.exe", "/s")
    assert runs(machine) == ["ran with [/s] []"]
    assert not machine.exists("C:\\DUV.dat") and not machine.exists("C:\\DUV.bat")

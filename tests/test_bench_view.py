"""The simulated machines as Windows is: what the 32-bit launcher's interpreter sees
on a 64-bit and on a 32-bit Windows, and the interpreter itself.

Each probe runs in the interpreter the launcher gets (`Machine.cmd`), the way the
script runs there."""
import pytest

from machines import new_machine
from simbench.machine import Kind
from simbench.wine import host_runs_32bit

needs_32bit = pytest.mark.skipif(not host_runs_32bit(), reason=(
    "the host runs no 32-bit programs: the bench imitates the 32-bit view through "
    "the environment (./dev setup registers qemu-user-static where it can)"))

VIEW_PROBE = r"""echo arch=%PROCESSOR_ARCHITECTURE%/%PROCESSOR_ARCHITEW6432%
if exist C:\Windows\Sysnative\cmd.exe (echo sysnative=yes) else (echo sysnative=no)
if exist C:\Windows\System32\bcdedit.exe (echo bcdedit32=yes) else (echo bcdedit32=no)
if exist C:\Windows\System32\probe64.txt (echo system32-is-64=yes) else (echo system32-is-64=no)
if exist C:\Windows\Sysnative\bcdedit.exe C:\Windows\Sysnative\bcdedit.exe /enum
C:\Windows\System32\reg.exe add HKLM\Software\SimBenchProbe /v where /d script /f >nul
C:\Windows\System32\reg.exe add "HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\System" /v SimBenchProbe /t REG_DWORD /d 1 /f >nul
"""


def run_probe(kind: Kind, batch: str, prepare=None, lane: str = "64"):
    """A fresh machine of `kind` runs `batch` in the interpreter the script gets;
    its output, and its NAME=VALUE lines as facts."""
    m = new_machine("probe", kind, lane=lane)
    if prepare:
        prepare(m)
    m.put("C:\\probe.bat", ("@echo off\n" + batch).replace("\n", "\r\n"))
    out = m.run(m.cmd, "/c", "C:\\probe.bat", timeout=120).stdout
    m.stop()
    return m, out, dict(l.split("=", 1) for l in out.replace("\r", "").split("\n") if "=" in l)


def probe(kind: Kind):
    # the host writes the real (64-bit) system folder
    m, _, facts = run_probe(kind, VIEW_PROBE, lambda m: m.put("C:\\Windows\\System32\\probe64.txt", "64"),
                            lane="32")
    return m, facts


@needs_32bit
def test_32bit_launcher_on_64bit_windows_sees_the_32bit_half():
    m, facts = probe(Kind(bits=64))
    assert m.template["wow64"] and m.cmd.lower().endswith("syswow64\\cmd.exe")
    assert facts == {"arch": "x86/AMD64", "sysnative": "yes", "bcdedit32": "no", "system32-is-64": "no"}
    # bcdedit lives in the 64-bit system folder only: reached through Sysnative
    assert [c.strip() for t, c in m.journal() if t == "bcdedit"] == ["C:\\Windows\\Sysnative\\bcdedit.exe /enum"]
    system = m.prefix.joinpath("system.reg").read_text(errors="replace")
    user = m.prefix.joinpath("user.reg").read_text(errors="replace")
    # HKLM\Software is seen through its 32-bit view; HKCU's policies are shared
    assert "[Software\\\\Wow6432Node\\\\SimBenchProbe]" in system
    assert "[Software\\\\SimBenchProbe]" not in system
    assert '"SimBenchProbe"=dword:00000001' in user


@needs_32bit
def test_32bit_windows_has_one_system_folder():
    m, facts = probe(Kind(bits=32))
    assert m.template["arch"] == "win32"
    assert facts == {"arch": "x86/", "sysnative": "no", "bcdedit32": "yes", "system32-is-64": "yes"}
    assert not m.exists("C:\\Windows\\SysWOW64") and not m.exists("C:\\Program Files (x86)")
    assert "[Software\\\\SimBenchProbe]" in m.prefix.joinpath("system.reg").read_text(errors="replace")


# Three places where Wine 8's own cmd differs from Windows; Wine 10's, which the
# machines run, behaves as Windows does. Each line prints "ok" on Windows.
INTERPRETER_PROBE = r"""dir C:\nothing-here >nul 2>nul && echo and-after-failure=ran
echo x>C:\afile
if exist C:\afile\ (echo file-as-folder=true) else (echo file-as-folder=ok)
(
for /D %%a in (C:\nothing-here*) do echo %%a
echo block-after-empty-for=ok
)
"""
WINDOWS = {"file-as-folder": "ok", "block-after-empty-for": "ok"}


def interpreter_facts(interpreter: str):
    m, _, facts = run_probe(Kind(interpreter=interpreter), INTERPRETER_PROBE)
    return m, facts


@pytest.mark.parametrize("interpreter", [
    "wine10",
    pytest.param("wine8", marks=pytest.mark.xfail(strict=True, raises=AssertionError, reason=(
        "expected divergence (Wine 8's cmd, chosen on purpose): it runs the right side of && "
        "after a failure, holds `if exist FILE\\` true for a file, and skips the rest of a "
        "block after a for /D that matched nothing"))),
])
def test_the_machines_interpreter_behaves_as_windows(interpreter):
    m, facts = interpreter_facts(interpreter)
    assert m.interpreter == interpreter
    assert facts == WINDOWS


@pytest.mark.xfail(strict=True, raises=AssertionError, reason=(
    "expected divergence (Wine 10's cmd): a pipe goes through a file CMDxxxx.tmp in "
    "%TEMP% that stays after the command; Windows pipes leave no file (tests keep such "
    "files apart as Run.pipe_files)"))
def test_a_pipe_leaves_no_file():
    m = new_machine("pipe", Kind())
    temp = m.path(f"C:\\users\\{m.kind.user}\\AppData\\Local\\Temp")
    before = set(p.name for p in temp.iterdir())
    m.run(m.cmd, "/c", "ver | C:\\Windows\\System32\\find.exe \"Windows\" >nul", timeout=120)
    m.stop()
    assert set(p.name for p in temp.iterdir()) == before


@pytest.mark.xfail(strict=True, raises=AssertionError, reason=(
    "expected divergence (Wine 10's cmd): `if exist %%d` is false for a for item that "
    "holds its quotes (\"C:\\Some Folder\"); Windows finds the path within the quotes "
    "(the script names C:\\DUV unquoted)"))
def test_if_exist_of_a_quoted_for_item():
    _, out, _ = run_probe(Kind(), 'for %%d in ("C:\\Some Folder") do if exist %%d echo found',
                          lambda m: m.mkdir("C:\\Some Folder"))
    assert out.strip() == "found"


@pytest.mark.xfail(strict=True, raises=AssertionError, reason=(
    "expected divergence (Wine 10's cmd): a substring that starts at the end of a value "
    "(%v:~1% of a one-character v) gives the last character; Windows gives nothing "
    "(the script's character walk ends at a * instead)"))
def test_substring_from_the_end_is_empty():
    _, out, _ = run_probe(Kind(), "set v=l\necho [%v:~1%]\n")
    assert out.strip() == "[]"


@pytest.mark.xfail(strict=True, raises=AssertionError, reason=(
    "expected divergence (Wine 10's cmd): `set NAME>FILE 2>nul` writes nothing to FILE; "
    "Windows writes the listing NAME=VALUE (the script writes `set NAME>FILE` after "
    "`if defined NAME`)"))
def test_set_listing_with_its_errors_to_nul():
    _, out, _ = run_probe(Kind(), "set _Told=x\nset _Told>C:\\told.txt 2>nul\ntype C:\\told.txt\n")
    assert out.strip() == "_Told=x"

"""The assembler: script sources in, exact DUV.txt bytes out."""
from pathlib import Path

import pytest

from duvscript.assemble import assemble
from duvscript.model import SourceError, load


def tree(tmp_path: Path, sections: dict, catalogues: dict = None, values: str = "") -> Path:
    root = tmp_path / "script"
    (root / "sections").mkdir(parents=True)
    (root / "catalogues").mkdir()
    (root / "values.txt").write_text(values, encoding="utf-8")
    for name, text in sections.items():
        (root / "sections" / name).write_text(text, encoding="utf-8")
    for name, text in (catalogues or {}).items():
        (root / "catalogues" / name).write_text(text, encoding="utf-8")
    return root


def test_line_ends_values_and_final_exit(tmp_path):
    root = tree(tmp_path, {
        "01-a.cmd": "@echo off\n@@# a note that never reaches the script\ntitle DUV -- @@ADDRESS@@\n",
        "02-b.cmd": "echo DUV Build @@BUILD@@>>C:\\DUV\\DUV.txt\nexit\n",
    }, values="ADDRESS https://x.example\nBUILD 129\n")
    assert assemble(root) == (b"@echo off\r\ntitle DUV -- https://x.example\r\n"
                              b"echo DUV Build 129>>C:\\DUV\\DUV.txt\r\nexit")


@pytest.mark.parametrize("entry, seam, line", [
    ("plain", "## s", b"rd plain /s /q 2>nul"),
    ("with blank", "## s", b'rd "with blank" /s /q 2>nul'),
    ("Storm_Warnings,_LLC", "## s", b'rd "Storm_Warnings,_LLC" /s /q 2>nul'),
    ("Easy  Deals", "## s", b'rd "Easy  Deals" /s /q 2>nul'),
    ("lower", "## s [quoted]", b'rd "lower" /s /q 2>nul'),
    ("Yahoo!\\Companion", "## s", b"rd Yahoo!\\Companion /s /q 2>nul"),
    ("WeatherBug\u00ae", "## s", b"rd WeatherBug\xae /s /q 2>nul"),
    ("catalina \u2013 print savings", "## s", b'rd "catalina \x96 print savings" /s /q 2>nul'),
    ("Caf\u00e9", "## s", b"rd Caf\xe9 /s /q 2>nul"),
    # read in code page 936 only: the console is switched there and back around it
    ("gbk:\u7f8e\u56fe\u6d4f\u89c8", "## s", b"%SystemRoot%\\System32\\chcp.com 936 >nul 2>nul\r\n"
     b"rd \xc3\xc0\xcd\xbc\xe4\xaf\xc0\xc0 /s /q 2>nul\r\n%SystemRoot%\\System32\\chcp.com 1252 >nul 2>nul"),
])
def test_catalogue_entry_becomes_its_command_line(tmp_path, entry, seam, line):
    root = tree(tmp_path, {"01.cmd": "@@each cat: rd {NAME} /s /q 2>nul\nexit\n"},
                {"cat.txt": f"# comment\n{seam}\n{entry}\n"})
    assert assemble(root) == line + b"\r\nexit"


def test_bare_placeholder_and_catalogue_order(tmp_path):
    root = tree(tmp_path, {"01.cmd": 'echo start\n@@each p: if not "%%i" equ "{BARE}" (\nexit\n'},
                {"p.txt": "## one\nsvc host.exe\n## two\nHOB.exe\n"})
    assert assemble(root) == (b'echo start\r\nif not "%%i" equ "svc host.exe" (\r\n'
                              b'if not "%%i" equ "HOB.exe" (\r\nexit')


# {FIND}: what a search in a lookup list /name/name/.../ looks for.
@pytest.mark.parametrize("entry, find", [
    ("explorer.exe", "/explorer.exe/"),              # the whole name, not a longer one
    ("Speed Cleaner.exe", "/Speed Cleaner.exe/"),    # blanks stay (the test is in quotes)
    ("Back*", "/Back"),                              # a pattern: its start
    ("*Optimizer*", "Optimizer"),                    # anywhere
    ("*Helper.exe", "Helper.exe/"),                  # its end
    ("clr_optimization*", "/clr_optimization"),
])
def test_find_placeholder(tmp_path, entry, find):
    root = tree(tmp_path, {"01.cmd": '@@each p: if not "%L:{FIND}=%"=="%L%" (kill {NAME})\nexit\n'},
                {"p.txt": f"## s\n{entry}\n"})
    name = f'"{entry}"' if " " in entry else entry
    assert assemble(root) == f'if not "%L:{find}=%"=="%L%" (kill {name})\r\nexit'.encode()


@pytest.mark.parametrize("entry", ["a*b.exe", "a?.exe", "*", "a=b.exe", "a/b"])
def test_find_refuses_what_a_search_cannot_tell(tmp_path, entry):
    root = tree(tmp_path, {"01.cmd": "@@each p: {FIND}\nexit\n"}, {"p.txt": f"## s\n{entry}\n"})
    with pytest.raises(SourceError) as err:
        assemble(root)
    assert "p.txt:2:" in str(err.value) and repr(entry) in str(err.value)


@pytest.mark.parametrize("sections, message", [
    ({"01.cmd": "echo \u20ac\u0100\nexit\n"}, "has no byte in cp1252"),
    ({"01.cmd": "@@each nothere: rd {NAME}\nexit\n"}, "no catalogue named 'nothere'"),
    ({"01.cmd": "echo @@NOPE@@\nexit\n"}, "unknown value @@NOPE@@"),
    ({"01.cmd": "@@include x\nexit\n"}, "unknown directive"),
])
def test_source_errors_name_file_and_line(tmp_path, sections, message):
    root = tree(tmp_path, sections)
    with pytest.raises(SourceError) as err:
        assemble(root)
    assert message in str(err.value) and "01.cmd:1:" in str(err.value)


def test_carriage_return_in_source_is_refused(tmp_path):
    root = tree(tmp_path, {"01.cmd": "echo a\r\nexit\n"})
    with pytest.raises(SourceError, match="carriage return"):
        load(root)


def test_real_script_form(root):
    data = assemble(root / "script")
    assert data.endswith(b"\r\nexit") and not data.endswith(b"exit\r\n")
    assert b"\0" not in data
    assert data.count(b"\n") == data.count(b"\r\n")
    assert data.startswith(b"@echo off\r\n")
    assert assemble(root / "script") == data      # deterministic

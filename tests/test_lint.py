"""The lint: each mistake a maintainer can make, reported with file and line."""

import pytest

from duvscript.lint import lint

from test_assembler import tree

GOOD_END = "exit\n"


@pytest.mark.parametrize("sections, catalogues, expected", [
    # the suffix that hands a command an extra argument 1
    ({"01.cmd": "rd foo /s /q 1,2>nul\n" + GOOD_END}, {}, "01.cmd:1: '1,2>nul'"),
    ({"01.cmd": "@@each c: rd {NAME} /s /q 1,2>nul\n" + GOOD_END}, {"c.txt": "## s\na\n"}, "c.txt:2: '1,2>nul'"),
    # programs of Windows called by a bare name (the current folder comes first)
    ({"01.cmd": "if not exist C:\\HOB\\HOB.exe timeout /T 10 >nul\n" + GOOD_END}, {}, "01.cmd:1: bare call of 'timeout'"),
    ({"01.cmd": "ver | find \"6.1\" > nul\n" + GOOD_END}, {}, "01.cmd:1: bare call of 'find'"),
    ({"01.cmd": "for /f %%i in ('tasklist ^| x') do echo %%i\n" + GOOD_END}, {}, "01.cmd:1: bare call of 'tasklist'"),
    ({"01.cmd": "if defined x (\n) else (REG add k /f)\n" + GOOD_END}, {}, "01.cmd:2: bare call of 'REG'"),
    ({"01.cmd": "start \"\" /wait notepad.exe a.txt\n" + GOOD_END}, {}, "01.cmd:1: bare call of 'notepad.exe'"),
    ({"01.cmd": "cd x && more.com <a\n" + GOOD_END}, {}, "01.cmd:1: bare call of 'more.com'"),
    ({"01.cmd": "start C:\\Windows\\explorer.exe\n" + GOOD_END}, {}, "01.cmd:1: 'C:\\\\Windows\\\\explorer.exe': name the system's own program under %SystemRoot%"),
    ({"01.cmd": "@@each c: sc delete {NAME}\n" + GOOD_END}, {"c.txt": "## s\na\n"}, "c.txt:2: bare call of 'sc'"),
    # for /f over a command: a second interpreter, which runs the user's AutoRun
    ({"01.cmd": "for /f \"tokens=1 delims=,\" %%i in ('%SystemRoot%\\System32\\tasklist.exe /fo csv') do echo %%i\n" + GOOD_END},
     {}, "01.cmd:1: for /f over a command starts a second interpreter"),
    ({"01.cmd": "echo.\nif defined x for /f \"delims==\" %%v in ( 'set _x' ) do set \"%%v=\"\n" + GOOD_END},
     {}, "01.cmd:2: for /f over a command"),
    ({"01.cmd": "FOR /F \"usebackq delims=\" %%a in (`%SystemRoot%\\System32\\chcp.com`) do set c=%%a\n" + GOOD_END},
     {}, "01.cmd:1: for /f over a command"),
    ({"01.cmd": "@@each c: for /f %%a in ('%SystemRoot%\\System32\\sc.exe query {NAME}') do echo %%a\n" + GOOD_END},
     {"c.txt": "## s\na\n"}, "c.txt:2: for /f over a command"),
    # a folder named by a variable may be on another drive: cd needs /d there
    ({"01.cmd": "cd \"%userprofile%\\Desktop\" && del x\n" + GOOD_END}, {}, "01.cmd:1: cd to a folder named by a variable"),
    ({"01.cmd": "if defined temp (cd %temp%)\n" + GOOD_END}, {}, "01.cmd:1: cd to a folder named by a variable"),
    ({"01.cmd": "x && CHDIR \"%appdata%\"\n" + GOOD_END}, {}, "01.cmd:1: cd to a folder named by a variable"),
    # an if comparison of a variable: both sides quoted (a value with a blank, an & or
    # nothing at all would change the line)
    ({"01.cmd": "IF %PROCESSOR_ARCHITECTURE% == x86 (\n)\n" + GOOD_END}, {}, "01.cmd:1: if comparison %PROCESSOR_ARCHITECTURE%"),
    ({"01.cmd": "if \"%PROCESSOR_ARCHITECTURE%\" == x86 set a=1\n" + GOOD_END}, {}, "01.cmd:1: if comparison"),
    ({"01.cmd": "if x86==%PROCESSOR_ARCHITECTURE% set a=1\n" + GOOD_END}, {}, "01.cmd:1: if comparison"),
    ({"01.cmd": "if not %ERRORLEVEL% == 0 goto x\n:x\n" + GOOD_END}, {}, "01.cmd:1: if comparison %ERRORLEVEL%"),
    ({"01.cmd": "if /i %x% EQU 0 (echo)\n" + GOOD_END}, {}, "01.cmd:1: if comparison %x%"),
    ({"01.cmd": "for %%i in (a) do if %%i equ \"HOB.exe\" set s=1\n" + GOOD_END}, {}, "01.cmd:1: if comparison %%i"),
    ({"01.cmd": "if defined a if \"%a%\" == \"1\" if %%~fi==%b% echo\n" + GOOD_END}, {}, "01.cmd:1: if comparison %%~fi"),
    ({"01.cmd": "@@each c: if not %%i equ \"{BARE}\" (\n)\n" + GOOD_END}, {"c.txt": "## s\na.exe\n"}, "c.txt:2: if comparison"),
    # commands that walk into links, or take ownership for the running account
    ({"01.cmd": "del *.* /f /s /q>>C:\\DUV\\Cleaned.txt 2>nul\n" + GOOD_END}, {}, "01.cmd:1: del /s walks into links"),
    ({"01.cmd": "if exist x\\ cd /d x && del /S /Q *.tmp\n" + GOOD_END}, {}, "01.cmd:1: del /s walks into links"),
    ({"01.cmd": "erase \"a b\" /q /s\n" + GOOD_END}, {}, "01.cmd:1: del /s walks into links"),
    ({"01.cmd": "for /r %%f in (.) do rd \"%%f\" /q 2>nul\n" + GOOD_END}, {}, "01.cmd:1: for /r walks into links"),
    ({"01.cmd": "if x==x FOR /R \"C:\\x\" %%i in (.) do echo\n" + GOOD_END}, {}, "01.cmd:1: for /r walks into links"),
    ({"01.cmd": "%SystemRoot%\\System32\\takeown.exe /f * 2>nul\n" + GOOD_END}, {}, "01.cmd:1: takeown without /a"),
    ({"01.cmd": "for %%h in (*) do %SystemRoot%\\System32\\takeown.exe /f \"%%~fh\" /r /d y\n" + GOOD_END}, {}, "01.cmd:1: takeown without /a"),
    # start: only a program, by its full path
    ({"01.cmd": "start C:\\HOB\\Progs\\jump.bat\n" + GOOD_END}, {}, "01.cmd:1: start of anything but a program"),
    ({"01.cmd": "start \"\" \"%temp%\\x.cmd\"\n" + GOOD_END}, {}, "01.cmd:1: start of anything but a program"),
    ({"01.cmd": "start /b notepad.exe\n" + GOOD_END}, {}, "01.cmd:1: start of anything but a program"),
    ({"01.cmd": "start \"\" %_Prog%\n" + GOOD_END}, {}, "01.cmd:1: start of anything but a program"),
    ({"01.cmd": "start %SystemRoot%\\System32\\cmd.exe\\..\\..\\x.bat\n" + GOOD_END}, {}, "01.cmd:1: start of anything but a program"),
    # the carried tool: only by the path the launcher gave, in quotes, with a verb it knows
    ({"01.cmd": "C:\\DUV\\Private\\DUVTool.exe sweep x\n" + GOOD_END}, {}, "01.cmd:1: 'C:\\\\DUV\\\\Private\\\\DUVTool.exe': call the carried tool only as"),
    ({"01.cmd": "if defined _DuvTool %_DuvTool% desktop\n" + GOOD_END}, {}, "01.cmd:1: '%_DuvTool%': call the carried tool only as"),
    ({"01.cmd": "start \"\" \"%_DuvTool%\" desktop\n" + GOOD_END}, {}, "01.cmd:1: start of anything but a program"),
    ({"01.cmd": "\"%_DuvTool%\" delete C:\\x\n" + GOOD_END}, {}, "01.cmd:1: the carried tool knows the verbs sweep, desktop, begin, folders, empty, remove, shortcuts, save, record, restore, copy, write, say, not 'delete'"),
    # removals: a place outside the working folder only through the tool (moved into the quarantine)
    ({"01.cmd": "del \"%%~fh\" /f /q 2>nul\n" + GOOD_END}, {}, "01.cmd:1: del %%~fh: remove or empty a place outside C:\\DUV through the carried tool"),
    ({"01.cmd": "if exist x (rd /s /q \"%temp%\\sub\") else echo\n" + GOOD_END}, {}, "01.cmd:1: rd %temp%\\sub: remove or empty"),
    ({"01.cmd": "cd /d C:\\ && del *.txt /f /q >>C:\\DUV\\Cleaned.txt\n" + GOOD_END}, {}, "01.cmd:1: del *.txt: remove or empty"),
    ({"01.cmd": "for %%f in (\"x\") do rmdir \"C:\\DUV.old\\%%f\"\n" + GOOD_END}, {}, "01.cmd:1: rmdir c:\\duv.old\\%%f: remove or empty"),
    ({"11-temp.cmd": "@@each c: erase \"%userprofile%\\{BARE}\"\n" + GOOD_END}, {"c.txt": "## s\na\n"}, "c.txt:2: erase %userprofile%\\a: remove or empty"),
    ({"01.cmd": "\"%_DuvTool%\" empty C:\\x --then sweep a b c\n" + GOOD_END}, {}, "01.cmd:1: steps joined by --then are each one of folders, empty, remove, shortcuts, save, record, copy, write, say, not 'sweep'"),
    ({"01.cmd": "if exist \"C:\\caf\u00e9\" echo x\n" + GOOD_END}, {}, "01.cmd:1: a character above 127"),
    ({"01.cmd": "\"%_DuvTool%\" shred C:\\x\n" + GOOD_END}, {}, "01.cmd:1: the carried tool knows the verbs sweep, desktop, begin, folders, empty, remove, shortcuts, save, record, restore, copy, write, say, not 'shred'"),
    # the folder removal's section removes through the remover only
    ({"12-f.cmd": "rd \"x\" /s /q 2>nul\n" + GOOD_END}, {}, "12-f.cmd:1: rd in a section whose removals are the remover's"),
    ({"12-f.cmd": "for /D %%f in (*ei) do rmdir \"%%f\" /s /q\n" + GOOD_END}, {}, "12-f.cmd:1: rmdir in a section whose removals are the remover's"),
    ({"12-f.cmd": "del *.tmp /f /q 2>nul\n" + GOOD_END}, {}, "12-f.cmd:1: del in a section whose removals are the remover's"),
    ({"01.cmd": "@@each protected: echo {BARE}\n" + GOOD_END}, {"protected.txt": "## windows [bare]\na.exe\n## program-files [bare]\nb.exe\n"},
     "protected.txt:3: seam 'program-files': the sweep knows the places windows, media-player only"),
    # labels and jumps
    ({"01.cmd": ":here\n:Here\n" + GOOD_END}, {}, "01.cmd:2: label :Here already defined at"),
    ({"01.cmd": "goto nowhere\n" + GOOD_END}, {}, "01.cmd:1: jump to :nowhere, which no line defines"),
    ({"01.cmd": "call :sub\n" + GOOD_END}, {}, "01.cmd:1: jump to :sub, which no line defines"),
    ({"01.cmd": "goto there\n", "02.cmd": ":there\n" + GOOD_END}, {}, "01.cmd:1: jump to :there leaves the section"),
    # form of the text
    ({"01.cmd": "echo a\tb\n" + GOOD_END}, {}, "01.cmd:1: tab outside the banner and the removal record"),
    # the record's tabs stand in the text an echo writes to it, nowhere else
    ({"01.cmd": "echo a\tb>>C:\\DUV\\DUV.txt\n" + GOOD_END}, {}, "01.cmd:1: tab outside the banner"),
    ({"01.cmd": "if\texist x echo a>>C:\\DUV\\Removed.txt\n" + GOOD_END}, {}, "01.cmd:1: tab outside the banner"),
    ({"01.cmd": "echo " + "x" * 8200 + "\n" + GOOD_END}, {}, "01.cmd:1: line of 8205 characters"),
    ({"01.cmd": "echo \u0100\n" + GOOD_END}, {}, "01.cmd:1: character"),
    ({"01.cmd": "echo done\n"}, {}, "01.cmd:1: the script's last line must be 'exit'"),
    ({"01.cmd": "c:\ncd /\n" + GOOD_END}, {}, "01.cmd:2: 'cd /' is read as an option"),
    # catalogues
    ({"01.cmd": "@@each c: rd {NAME}\n" + GOOD_END}, {"c.txt": "## s\nFoo\nbar\nfOO\n"}, "c.txt:4: duplicate of line 2 'Foo'"),
    ({"01.cmd": "@@each c: rd {NAME}\n" + GOOD_END}, {"c.txt": "## s [sorted]\nalpha\nGamma\nbeta\n"}, "c.txt:4: out of order in sorted seam 's': 'beta' belongs before 'Gamma'"),
    ({"01.cmd": "@@each c: rd {NAME}\n" + GOOD_END}, {"c.txt": "## s [wordsorted]\nShop-Up\nshopper\n"}, "c.txt:3: out of order in sorted seam 's': 'shopper' belongs before 'Shop-Up'"),
    ({"01.cmd": "@@each c: rd {NAME}\n" + GOOD_END}, {"c.txt": "## s [bare]\nhas blank\n"}, "c.txt:2: 'has blank' needs double quotes"),
    ({"01.cmd": "@@each c: del {NAME}\n" + GOOD_END}, {"c.txt": "## s [codesorted] [quoted]\nab.lnk\nAc.lnk\n"}, "c.txt:3: out of order in sorted seam 's': 'Ac.lnk' belongs before 'ab.lnk'"),
    ({"01.cmd": "@@each c: del {NAME}\n" + GOOD_END}, {"c.txt": "## s [codesorted] [quoted]\nd\u00e9.lnk\ndz.lnk\n"}, "c.txt:3: out of order"),
    ({"01.cmd": "@@each c: rd {NAME}\n" + GOOD_END}, {"c.txt": "## s\n100%\n"}, "c.txt:2: a percent sign in '100%'"),
    ({"01.cmd": "@@each c: rd {NAME}\n" + GOOD_END}, {"c.txt": "## s\nA&B\n"}, "c.txt:2: an ampersand"),
    ({"01.cmd": "@@each c: rd {NAME}\n" + GOOD_END}, {"c.txt": "## s\ngbk:\u20ac\u7f8e\n"}, "c.txt:2: character"),
    ({"01.cmd": "@@each c: rd {NAME}\n" + GOOD_END}, {"c.txt": "## s [shuffled]\na\n"}, "c.txt:1: unknown seam flag [shuffled]"),
    # start types: the service control tool's keywords, written exactly
    ({"01.cmd": "sc config BITS start= Delayed-Auto >nul\n" + GOOD_END}, {}, "01.cmd:1: start type 'Delayed-Auto' is not one of"),
    ({"01.cmd": "%SystemRoot%\\System32\\sc.exe config Fax start= manual >nul\n" + GOOD_END}, {}, "01.cmd:1: start type 'manual'"),
    ({"01.cmd": "sc config SharedAccess start= disabled >nul\n" + GOOD_END}, {}, "01.cmd:1: start type 'disabled'"),
    ({"01.cmd": "sc config UmRdpService start=  >nul\n" + GOOD_END}, {}, "01.cmd:1: 'start=' without a start type"),
    ({"01.cmd": "sc config Fax start=demand >nul\n" + GOOD_END}, {}, "01.cmd:1: 'start=' must be followed by exactly one blank"),
    ({"01.cmd": "@@each starttypes/auto: sc config {NAME} start= demand >nul\n" + GOOD_END},
     {"starttypes.txt": "## auto\nBFE\n"}, "starttypes.txt:2: line sets start type 'demand' for a service of seam 'auto'"),
])
def test_finding(tmp_path, sections, catalogues, expected):
    findings = [str(f) for f in lint(tree(tmp_path, sections, catalogues))]
    assert any(expected in f for f in findings), findings


def test_clean_sources_pass(tmp_path):
    root = tree(tmp_path, {
        "01-banner.cmd": "@echo off\nECHO #\t\t DUV #\ngoto skip\n:skip\n",
        "12-folder-removal.cmd": "@@each c: if defined _DuvTool \"%_DuvTool%\" remove \"C:\\{BARE}\" --kind folder\n",
        "21-windows-update.cmd": "del /f /q \"%SystemRoot%\\SoftwareDistribution\\*.*\" 2>nul\n",
        "99-end.cmd": "exit\n",
        "02.cmd": "call :sub\ngoto :eof\n:sub\n"
                  "%SystemRoot%\\System32\\taskkill.exe /f /im explorer.exe\n"
                  "ver | %SystemRoot%\\System32\\find.exe \"10\" >nul\n"
                  "if exist x (start %SystemRoot%\\explorer.exe) else (echo find net and sc | %SystemRoot%\\System32\\more.com>nul)\n"
                  "set x=reg\n%_Bcdedit% /set x\nREM timeout\n"
                  # for /f over files and strings starts nothing
                  "for /f \"delims=\" %%l in (C:\\DUV\\Running.txt) do for %%n in (%%l) do echo %%n\n"
                  "for /f \"usebackq delims=\" %%f in (\"C:\\DUV\\a b.txt\") do echo %%f\n"
                  "for /f \"usebackq tokens=2\" %%s in ('a string') do echo %%s\n"
                  "for /f \"delims=0123456789\" %%c in (\"%x%\") do set x=\nREM for /f %%a in ('ver') do echo\n"
                  "cd /d \"%userprofile%\\Desktop\" && cd Taskbar\necho cd \"%_Esc%\" >>undo.bat\n"
                  # quoted comparisons, a walk without /s, ownership with /a, programs started by full path
                  "IF \"%PROCESSOR_ARCHITECTURE%\" == \"x86\" (set b=32)\n"
                  "if /i \"%%~fsi\" == \"%%~fsj\" if not \"%%t\"==\"-%%~ak\" if \"%x%\" EQU \"0\" echo\n"
                  "if exist x if defined y if errorlevel 1 if not exist \"%temp%\\smtpm\" echo\n"
                  "del \"C:\\DUV\\Private\\%%~nxh\" /f /q 2>nul\nerase C:\\DUV\\Listing.txt\n"
                  "for /d %%j in (C:\\DUV\\Running\\*) do rd \"C:\\DUV\\Running\\%%~nxj\" 2>nul\nrd \"C:\\DUV\\x\" /s /q\n"
                  "del \"%%~fi\\DUV-backup.txt\" /f /q 2>nul\ndel \"%~f0\"\n"
                  "if defined _DuvTool \"%_DuvTool%\" empty \"%temp%\" --base \"%userprofile%\" --log C:\\DUV\\Cleaned.txt\n"
                  "\"%_DuvTool%\" remove \"%%~ff\" --kind file --record-kind shortcut\n"
                  "\"%_DuvTool%\" record service \"{BARE}\" \"removed at restart\"\n"
                  "%SystemRoot%\\System32\\takeown.exe /f \"%%~fh\" /a >nul 2>nul\n"
                  "start \"\" %SystemRoot%\\System32\\cmd.exe /d /c C:\\HOB\\Progs\\jump.bat\n"
                  "if not defined silent start %SystemRoot%\\System32\\notepad.exe C:\\DUV\\Cleaned.txt\n"
                  "if defined _DuvTool \"%_DuvTool%\" sweep C:\\DUV\\Private\\Protected.txt \"%_DuvHob%\" \"%_DuvKeep%\"\n"
                  "start C:\\HOB\\HOB.exe\nexit\n",
        "015.cmd": "@@each starttypes/delayed-auto: %SystemRoot%\\System32\\sc.exe config {NAME} start= delayed-auto  >nul\n"
                  "@@each starttypes/demand after Wlansvc: %SystemRoot%\\System32\\sc.exe config {NAME} start= demand >nul\n"
                  "REM sc config Wlansvc start= demand  >nul\n%SystemRoot%\\System32\\sc.exe config SharedAccess start= Disabled\n",
    }, {"c.txt": "## s [sorted]\n.dot\n_under\n002\nalpha\nBeta\n## t [wordsorted]\nyessearchesbnd\nyessearches-bnd\n",
        "starttypes.txt": "## delayed-auto\nBITS\n## demand after Wlansvc\nwmiApSrv\n",
        "l.txt": "## run [codesorted] [quoted]\nmobogenie.url\nmobogenie3.lnk\npc scan & repair.lnk\nz.lnk\n"
                 "\u00e9.lnk\n## later [quoted]\nb.lnk\n"})
    assert lint(root) == []


def test_project_sources_are_clean(root):
    assert [str(f) for f in lint(root / "script")] == []


def test_catalogues_are_formatted(root):
    from duvscript import fmt
    assert fmt.check(sorted((root / "script" / "catalogues").glob("*.txt"))) == []

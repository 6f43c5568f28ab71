@@# Folder removal: one pass per root, in the same order and with the same
@@# console lines as ever; the carried tool does each pass (docs/tool.md, the
@@# remover): it opens the root from the drive's root through handles, never
@@# through a link, lists it in Unicode (hidden and system folders too), and
@@# moves every folder the five name patterns or the folder catalogue (built
@@# into the tool) name into the run's quarantine, recorded in
@@# C:\DUV\Removed.txt. A link named like an entry is moved as a link; a path
@@# entry is walked from the root's handle and left alone, with a main-log
@@# line, at the first link on its way. No folder name of a user's ever
@@# reaches a command line here. A root that is not there makes its pass do
@@# nothing but print its line; x counts the passes as it always has.
@@#
@@# Code page. cmd.exe reads each line of this file in the console's code page
@@# at the moment it reads the line. The catalogue of the shortcut removal
@@# (and, in the folder catalogue's text, the names the tool is built from)
@@# store their few names above 127 in code page 1252 (one
@@# folder name in 936, which the build writes between a switch to 936 and one
@@# back to 1252). A console left at 437 or 850 would read them as other names:
@@# the real folders and shortcuts would stay, and folders named with those
@@# readings would go. So the console goes to 1252 here, and back to the code
@@# page it had at the end of the individually placed items, the last line to
@@# read a catalogue name. chcp prints "WORDS: NUMBER" in the language of
@@# Windows (some end it with a full stop): what follows the colon, without
@@# blanks and full stop, is the number. Anything else (no console: no number,
@@# or 0) is not restored.
@@# chcp writes to a file that for /f then reads (a for /f over a command
@@# would start a second interpreter, which runs the AutoRun command of the
@@# user's Command Processor key).
set _CodePage=
%SystemRoot%\System32\chcp.com >C:\DUV\CodePage.txt 2>nul
for /f "tokens=*" %%a in (C:\DUV\CodePage.txt) do set _CodePage=%%a
del C:\DUV\CodePage.txt
if defined _CodePage set _CodePage=%_CodePage:*:=%
if defined _CodePage set _CodePage=%_CodePage: =%
if defined _CodePage set _CodePage=%_CodePage:.=%
if defined _CodePage for /f "delims=0123456789" %%c in ("%_CodePage%") do set _CodePage=
if "%_CodePage%"=="0" set _CodePage=
%SystemRoot%\System32\chcp.com 1252 >nul 2>nul
echo.>>C:\DUV\DUV.txt
echo Removing malicious program folders...>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
@@# The passes. Each fixed pass: its extra steps (the *.tmp files directly in
@@# the root, and in C:\ProgramData the folders whose names begin with {),
@@# its console line, then the tool's pass. The tool moves, never deletes:
@@# hidden and read-only *.tmp files go too, each recorded. The root of C: is
@@# written "C:\\": a backslash before a closing quote would escape it.
set x=0
Echo Removing file system elements, pass 1
if defined _DuvTool "%_DuvTool%" folders "C:\Program Files"
set /A x+=1
if defined _DuvTool "%_DuvTool%" empty "C:\Program Files (x86)" --files-only --match *.tmp
Echo Removing file system elememts, pass 2
if defined _DuvTool "%_DuvTool%" folders "C:\Program Files (x86)"
set /A x+=1
if defined _DuvTool "%_DuvTool%" empty "C:\ProgramData" --folders-only --match {*
if defined _DuvTool "%_DuvTool%" empty "C:\ProgramData" --files-only --match *.tmp
Echo Removing file system elememts, pass 3
if defined _DuvTool "%_DuvTool%" folders "C:\ProgramData"
set /A x+=1
Echo Removing file system elememts, pass 4
if defined _DuvTool "%_DuvTool%" folders "C:\ProgramData\Microsoft\Windows\Start Menu\Programs"
set /A x+=1
if defined _DuvTool "%_DuvTool%" empty "C:\\" --files-only --match *.tmp
Echo Removing file system elememts, pass 5
if defined _DuvTool "%_DuvTool%" folders "C:\\"
set /A x+=1
Echo Removing file system elememts, pass 6
if defined _DuvTool "%_DuvTool%" folders "C:\Program Files\Common Files"
set /A x+=1
Echo Removing file system elememts, pass 7
if defined _DuvTool "%_DuvTool%" folders "C:\Program Files (x86)\Common Files"
set /A x+=1
@@# Three passes per profile folder of C:\users (appdata\local, locallow and
@@# roaming), numbered on from 8: the tool lists C:\users itself, hidden
@@# profile folders included (a for /d would skip them), prints each pass's
@@# line, leaves a pass root alone when it or appdata above it is a link
@@# (main-log line), and writes the number of the last pass into
@@# C:\DUV\Private\Passes.txt, from which x goes on.
if defined _DuvTool "%_DuvTool%" folders --profiles "C:\users" 8
if exist C:\DUV\Private\Passes.txt for /f "usebackq delims=" %%n in ("C:\DUV\Private\Passes.txt") do set /A x=%%n
del C:\DUV\Private\Passes.txt 2>nul
if not defined _DuvTool echo The folder removal needs DUV's tool (C:\DUV\Private\DUVTool.exe); no folder was removed.>>C:\DUV\DUV.txt
goto foldersMoved
@@# The pass line of a pass of the moved application data. It is echoed here,
@@# where %x% is read afresh. Nothing of a user's name passes through this
@@# line, and delayed expansion stays off.
:folderPassLine
Echo Removing file system elememts, pass %x%
goto :eof
@@# The log line of a pass root left alone, read here for the same reason:
@@# _Path and _Link are each read once, and nothing is read twice.
:folderLinkLine
echo The folder "%_Path%" was left alone: "%_Link%" is a link.>>C:\DUV\DUV.txt
goto :eof
@@# The running user's application data where Windows keeps it for the
@@# account (the launcher's APPDATA and LOCALAPPDATA), when it is not the
@@# profile's AppData\Roaming or AppData\Local under C:\users that a pass above
@@# took (moved to a share, another drive, another folder): one pass each,
@@# numbered on. Only the launcher says a folder was moved (_DuvMovedAppData,
@@# _DuvMovedLocalAppData: Windows keeps it elsewhere than the standard place
@@# in the account's own profile); a profile outside C:\users is not a move
@@# (SYSTEM's, in the Windows folder, gets no pass of its own). The launcher's decision names the first link on the way; the
@@# folder itself is tested again here unless a cloud placeholder is on the
@@# way (_DuvCloud..., which only the launcher can tell from a link); the
@@# tool, walking from the drive's root, tells a placeholder from a link itself.
:foldersMoved
set _Moved=
if defined _DuvFolders if defined appdata if defined _DuvMovedAppData set _Moved=1
if defined _Moved for %%k in ("%appdata%\..\..\..") do for %%a in ("%appdata%\..") do for %%r in ("%appdata%") do if /i "%%~fk" == "C:\users" if /i "%%~nxa" == "AppData" if /i "%%~nxr" == "Roaming" set _Moved=
if not defined _Moved goto movedLocal
set /A x+=1
call :folderPassLine
set "_Link=%_DuvLinkAppData%"
set "_Path=%appdata%"
if not defined _DuvCloudAppData for %%k in ("%appdata%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _Link set "_Link=%%~k"
if defined _Link call :folderLinkLine
if not defined _Link if defined _DuvTool "%_DuvTool%" folders "%appdata%"
:movedLocal
set _Moved=
if defined _DuvFolders if defined localappdata if defined _DuvMovedLocalAppData set _Moved=1
if defined _Moved for %%k in ("%localappdata%\..\..\..") do for %%a in ("%localappdata%\..") do for %%r in ("%localappdata%") do if /i "%%~fk" == "C:\users" if /i "%%~nxa" == "AppData" if /i "%%~nxr" == "Local" set _Moved=
if not defined _Moved goto movedDone
set /A x+=1
call :folderPassLine
set "_Link=%_DuvLinkLocalAppData%"
set "_Path=%localappdata%"
if not defined _DuvCloudLocalAppData for %%k in ("%localappdata%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _Link set "_Link=%%~k"
if defined _Link call :folderLinkLine
if not defined _Link if defined _DuvTool "%_DuvTool%" folders "%localappdata%"
:movedDone
set _Moved=
set _Link=
set _Path=
cd /d C:\users

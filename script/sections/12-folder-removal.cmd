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
@@# Code page. The console keeps the code page the user left it at: no line
@@# of this script holds a character above 127. The catalogues whose names
@@# do (the folder and shortcut catalogues) are the tool's, in Unicode (the
@@# folder catalogue's one name stored in code page 936 decoded at build
@@# time), so no console code page changes what a name means; the tool
@@# writes its main-log lines in the console's code page, as the interpreter
@@# writes its own.
echo.>>C:\DUV\DUV.txt
echo Removing malicious program folders...>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
@@# The passes, in their order: each fixed pass's extra steps (the *.tmp
@@# files directly in the root, and in C:\ProgramData the folders whose names
@@# begin with {), its console line, then the tool's pass; then three passes
@@# per profile folder of C:\users (appdata\local, locallow and roaming),
@@# numbered on from 8. One start of the tool takes them all (its steps joined
@@# by --then, the console lines its say steps): a program start costs more
@@# than a pass. The tool moves, never deletes: hidden and read-only *.tmp
@@# files go too, each recorded. It lists C:\users itself, hidden profile
@@# folders included (a for /d would skip them), prints each profile pass's
@@# line, leaves a pass root alone when it or appdata above it is a link
@@# (main-log line), and writes the number of the last pass into
@@# C:\DUV\Private\Passes.txt, from which x goes on. The root of C: is
@@# written "C:\\": a backslash before a closing quote would escape it.
set x=7
if defined _DuvTool "%_DuvTool%" say "Removing file system elements, pass 1" --then folders "C:\Program Files" --then empty "C:\Program Files (x86)" --files-only --match *.tmp --then say "Removing file system elememts, pass 2" --then folders "C:\Program Files (x86)" --then empty "C:\ProgramData" --folders-only --match {* --then empty "C:\ProgramData" --files-only --match *.tmp --then say "Removing file system elememts, pass 3" --then folders "C:\ProgramData" --then say "Removing file system elememts, pass 4" --then folders "C:\ProgramData\Microsoft\Windows\Start Menu\Programs" --then empty "C:\\" --files-only --match *.tmp --then say "Removing file system elememts, pass 5" --then folders "C:\\" --then say "Removing file system elememts, pass 6" --then folders "C:\Program Files\Common Files" --then say "Removing file system elememts, pass 7" --then folders "C:\Program Files (x86)\Common Files" --then folders --profiles "C:\users" 8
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

@@# Folder removal. The routine remove works on the current folder; x counts
@@# the passes and tells whereNext which root comes next.
@@#
@@# A pass only works when the cd to its root succeeded and the root is there
@@# (cmd.exe's && alone would do; the if exist keeps the guard where a cd does
@@# not report its failure). When the root is missing (no Program Files (x86)
@@# on 32-bit Windows, a profile without one of its appdata folders), cd shows
@@# its message and the pass does nothing else: no *.tmp deletion, no GUID
@@# folders, no routine in whatever folder was current before. Its line is
@@# printed and x counted all the same, so the numbering does not change. A
@@# skipped fixed pass goes straight back to whereNext, which then picks the
@@# next root by the raised x.
@@#
@@# No 1,2>nul here: the 1 would be one more folder (or file) to remove.
@@#
@@# Code page. cmd.exe reads each line of this file in the console's code page
@@# at the moment it reads the line. The catalogues of this section and of the
@@# shortcut removal store their few names above 127 in code page 1252 (one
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
set x=0
cd "C:\Program Files" && if exist "C:\Program Files\" (
Echo Removing file system elements, pass 1
goto remove
)
Echo Removing file system elements, pass 1
goto whereNext
:remove
for /D %%f in (*ei) do rmdir "%%f" /s /q 2>nul
for /D %%f in (*Optimizer*) do rmdir "%%f" /s /q 2>nul
for /D %%f in (*Max*Computer*) do rmdir "%%f" /s /q 2>nul
for /D %%f in (*SuperClick*) do rmdir "%%f" /s /q 2>nul
for /D %%f in (gmsd_us_*) do rmdir "%%f" /s /q 2>nul
@@each folders: rd {NAME} /s /q 2>nul
goto whereNext
@@# One block per fixed root after the first; each ends in a goto, so a visit
@@# runs exactly one block. In the profile passes x is 8 or more, no block
@@# matches and goto :eof returns to the loop below.
:whereNext
if %x% EQU 0 (
cd /d "C:\Program Files (x86)" && if exist "C:\Program Files (x86)\" (
set /A x+=1
del *.tmp /f /q >>C:\DUV\Cleaned.txt 2>nul
Echo Removing file system elememts, pass 2
goto remove
)
set /A x+=1
Echo Removing file system elememts, pass 2
goto whereNext
)
if %x% EQU 1 (
cd /d C:\ProgramData && if exist "C:\ProgramData\" (
set /A x+=1
for /D %%f in ({*) do rmdir "%%f" /s /q
del *.tmp /f /q >>C:\DUV\Cleaned.txt 2>nul
Echo Removing file system elememts, pass 3
goto remove
)
set /A x+=1
Echo Removing file system elememts, pass 3
goto whereNext
)
if %x% EQU 2 (
cd /d "C:\ProgramData\Microsoft\Windows\Start Menu\Programs" && if exist "C:\ProgramData\Microsoft\Windows\Start Menu\Programs\" (
set /A x+=1
Echo Removing file system elememts, pass 4
goto remove
)
set /A x+=1
Echo Removing file system elememts, pass 4
goto whereNext
)
@@# The root of C: is always there.
if %x% EQU 3 (
cd /d C:\
set /A x+=1
del *.tmp /f /q >>C:\DUV\Cleaned.txt 2>nul
Echo Removing file system elememts, pass 5
goto remove
)
if %x% EQU 4 (
cd /d "C:\Program Files\Common Files" && if exist "C:\Program Files\Common Files\" (
set /A x+=1
Echo Removing file system elememts, pass 6
goto remove
)
set /A x+=1
Echo Removing file system elememts, pass 6
goto whereNext
)
if %x% EQU 5 (
cd /d "C:\Program Files (x86)\Common Files" && if exist "C:\Program Files (x86)\Common Files\" (
set /A x+=1
Echo Removing file system elememts, pass 7
goto remove
)
set /A x+=1
Echo Removing file system elememts, pass 7
goto whereNext
)
if %x% EQU 6 (
goto continue
)
goto :eof
@@# The pass line of a profile pass. It is echoed here, where %x% is read
@@# afresh, because inside the loop %x% would keep the value it had when the
@@# loop was read. Nothing of the profile's name passes through this line,
@@# and delayed expansion stays off, so names with ! % & ( ) or blanks are
@@# never read a second time (nor the catalogue's names with !).
:folderPassLine
Echo Removing file system elememts, pass %x%
goto :eof
@@# The log line of a profile pass root left alone, read here for the same
@@# reason: _Path and _Link are each read once, and nothing is read twice.
:folderLinkLine
echo The folder "%_Path%" was left alone: "%_Link%" is a link.>>C:\DUV\DUV.txt
goto :eof
@@# Three passes per profile folder of C:\users, numbered on from 8. Every
@@# path is built in full from the profile's name and quoted; the routine is
@@# called only when the cd to it succeeded and the folder is there. No
@@# C:\users, no profile passes.
@@#
@@# The profile belongs to its user, who may have put a link (a junction, a
@@# symbolic link) in place of the pass root or of a folder above it: the
@@# routine would then remove every catalogue name in the link's target. A
@@# pass root is taken only when neither it nor a folder between the profile
@@# and it has the attribute l (the attributes without their l differ from
@@# the attributes: there is an l; the - keeps the text from being empty for a
@@# name that is not there). The first link found is kept in _Link; the
@@# skipped pass gets one line in the log. Each root is tested once, not each
@@# entry in it.
:continue
set /A x+=1
cd /d c:\users && for /d %%i in (*) do (
set /A x+=1
call :folderPassLine
set _Link=
set "_Path=C:\users\%%i\appdata\local"
for %%k in ("C:\users\%%i" "C:\users\%%i\appdata" "C:\users\%%i\appdata\local") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _Link set "_Link=%%~k"
if defined _Link call :folderLinkLine
if not defined _Link cd /d "C:\users\%%i\appdata\local" && if exist "C:\users\%%i\appdata\local\" call :remove
set /A x+=1
call :folderPassLine
set _Link=
set "_Path=C:\users\%%i\appdata\locallow"
for %%k in ("C:\users\%%i" "C:\users\%%i\appdata" "C:\users\%%i\appdata\locallow") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _Link set "_Link=%%~k"
if defined _Link call :folderLinkLine
if not defined _Link cd /d "C:\users\%%i\appdata\locallow" && if exist "C:\users\%%i\appdata\locallow\" call :remove
set /A x+=1
call :folderPassLine
set _Link=
set "_Path=C:\users\%%i\appdata\roaming"
for %%k in ("C:\users\%%i" "C:\users\%%i\appdata" "C:\users\%%i\appdata\roaming") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _Link set "_Link=%%~k"
if defined _Link call :folderLinkLine
if not defined _Link cd /d "C:\users\%%i\appdata\roaming" && if exist "C:\users\%%i\appdata\roaming\" call :remove
cd /d C:\users
)
set _Link=
set _Path=

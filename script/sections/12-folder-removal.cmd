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
@@# The catalogue as folders: one empty folder N.NAME in C:\DUV\Names per
@@# name, made here once (C:\DUV is the run's own, no user writes there), so
@@# that the routine asks the file system whether a name it found in a root is
@@# in the catalogue, letter case ignored as Windows ignores it, instead of
@@# trying every name in every root. The N. keeps a lookup to long names: a
@@# marker also answers to its generated short name, and no generated short
@@# name begins with N. followed by more than three characters. Made while
@@# the console is at 1252, the code page the names are stored in.
@@# A DIRCMD of the environment would change what dir lists.
set DIRCMD=
md C:\DUV\Names 2>nul
@@pack folders[listed] "C:\DUV\Names\N.{BARE}": md {ITEMS} 2>nul
@@# The name stored in code page 936 too, read in that code page: where a
@@# listing can show it (an interpreter that writes the listing in 936), the
@@# lookup finds it as any other.
@@pack folders[gbk] "C:\DUV\Names\N.{BARE}": md {ITEMS} 2>nul
set x=0
cd "C:\Program Files" && if exist "C:\Program Files\" (
Echo Removing file system elements, pass 1
goto remove
)
Echo Removing file system elements, pass 1
goto whereNext
@@# The routine. Every folder it removes, or finds still there after trying,
@@# gets its line in the removal record; the full path comes from a for
@@# variable, so a name is read once and never parsed again.
@@#
@@# First the five name patterns, as for /D lists them.
:remove
for /D %%f in (*ei) do if exist "%%f\" (rd "%%f" /s /q 2>nul& if exist "%%f\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else echo folder	%%~ff	removed>>C:\DUV\Removed.txt)
for /D %%f in (*Optimizer*) do if exist "%%f\" (rd "%%f" /s /q 2>nul& if exist "%%f\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else echo folder	%%~ff	removed>>C:\DUV\Removed.txt)
for /D %%f in (*Max*Computer*) do if exist "%%f\" (rd "%%f" /s /q 2>nul& if exist "%%f\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else echo folder	%%~ff	removed>>C:\DUV\Removed.txt)
for /D %%f in (*SuperClick*) do if exist "%%f\" (rd "%%f" /s /q 2>nul& if exist "%%f\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else echo folder	%%~ff	removed>>C:\DUV\Removed.txt)
for /D %%f in (gmsd_us_*) do if exist "%%f\" (rd "%%f" /s /q 2>nul& if exist "%%f\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else echo folder	%%~ff	removed>>C:\DUV\Removed.txt)
@@# Then the root's folders, listed once (hidden and system ones too: rd NAME
@@# removes them as well), each looked up among the markers. eol=/ (no name
@@# holds a /) keeps a name that begins with ; from being read as a comment.
@@# A name the listing cannot write in the console's code page comes back
@@# with ? for its letters; such a name is no catalogue name of code page
@@# 1252, and the inner for /f, which cuts at ? and * (the - keeps a name of
@@# ? alone from giving no token), keeps it from reaching if exist or rd as
@@# a wildcard. Its root has a name of another code page: _Odd says so, and
@@# only then is the 936 name below tried (two chcp starts a pass saved).
set _Odd=
dir /a:d /b >C:\DUV\Private\Found.txt 2>nul
for /f "usebackq eol=/ delims=" %%f in ("C:\DUV\Private\Found.txt") do for /f "eol=/ delims=?*" %%g in ("-%%f") do if "%%g"=="-%%f" (if exist "C:\DUV\Names\N.%%f\" if exist "%%f\" (rd "%%f" /s /q 2>nul& if exist "%%f\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else echo folder	%%~ff	removed>>C:\DUV\Removed.txt)) else set _Odd=1
@@# Names shaped like a generated short name name a folder by its short name
@@# as well, which no listing of long names shows: each keeps a line of its own.
@@each folders[short]: for %%f in ("{BARE}") do if exist "%%~f\" (rd "%%~f" /s /q 2>nul& if exist "%%~f\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else echo folder	%%~ff	removed>>C:\DUV\Removed.txt)
@@# A path below the root is removed only when no folder on its way is a link
@@# (attribute l): through a link it would be a folder somewhere else. The
@@# first link on the way gets one line in the main log.
@@each folders[path]: set _Way=& (for %%k in ({WAY}) do if not defined _Way for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" (set _Way=1& for %%p in ("{BARE}") do echo The folder "%%~fp" was left alone: "%%~fk" is a link.>>C:\DUV\DUV.txt))& if not defined _Way for %%f in ("{BARE}") do if exist "%%~f\" (rd "%%~f" /s /q 2>nul& if exist "%%~f\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else echo folder	%%~ff	removed>>C:\DUV\Removed.txt)
@@# The name stored in code page 936, read between the switches the build
@@# writes around it: no listing in 1252 could show it. It is written out, not
@@# taken through a for variable (it is the catalogue's, not a user's); the
@@# record's path is the current folder's (.\- stands for any name in it).
set _Way=
if not defined _Odd goto whereNext
@@each folders[gbk]: if exist "{BARE}\" for %%d in (.\-) do (rd "{BARE}" /s /q 2>nul& if exist "{BARE}\" (echo folder	%%~dpd{BARE}	could not be removed>>C:\DUV\Removed.txt) else echo folder	%%~dpd{BARE}	removed>>C:\DUV\Removed.txt)
set _Odd=
goto whereNext
@@# One block per fixed root after the first; each ends in a goto, so a visit
@@# runs exactly one block. In the profile passes x is 8 or more, no block
@@# matches and goto :eof returns to the loop below.
:whereNext
if "%x%"=="0" (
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
if "%x%"=="1" (
cd /d C:\ProgramData && if exist "C:\ProgramData\" (
set /A x+=1
for /D %%f in ({*) do (rmdir "%%f" /s /q& if exist "%%f\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else echo folder	%%~ff	removed>>C:\DUV\Removed.txt)
del *.tmp /f /q >>C:\DUV\Cleaned.txt 2>nul
Echo Removing file system elememts, pass 3
goto remove
)
set /A x+=1
Echo Removing file system elememts, pass 3
goto whereNext
)
if "%x%"=="2" (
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
if "%x%"=="3" (
cd /d C:\
set /A x+=1
del *.tmp /f /q >>C:\DUV\Cleaned.txt 2>nul
Echo Removing file system elememts, pass 5
goto remove
)
if "%x%"=="4" (
cd /d "C:\Program Files\Common Files" && if exist "C:\Program Files\Common Files\" (
set /A x+=1
Echo Removing file system elememts, pass 6
goto remove
)
set /A x+=1
Echo Removing file system elememts, pass 6
goto whereNext
)
if "%x%"=="5" (
cd /d "C:\Program Files (x86)\Common Files" && if exist "C:\Program Files (x86)\Common Files\" (
set /A x+=1
Echo Removing file system elememts, pass 7
goto remove
)
set /A x+=1
Echo Removing file system elememts, pass 7
goto whereNext
)
if "%x%"=="6" (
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
@@# and it (the profile itself not counted: only an administrator can have
@@# made C:\users\NAME a link, moving a profile) has the attribute l (the attributes without their l differ from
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
for %%k in ("C:\users\%%i\appdata" "C:\users\%%i\appdata\local") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _Link set "_Link=%%~k"
if defined _Link call :folderLinkLine
if not defined _Link cd /d "C:\users\%%i\appdata\local" && if exist "C:\users\%%i\appdata\local\" call :remove
set /A x+=1
call :folderPassLine
set _Link=
set "_Path=C:\users\%%i\appdata\locallow"
for %%k in ("C:\users\%%i\appdata" "C:\users\%%i\appdata\locallow") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _Link set "_Link=%%~k"
if defined _Link call :folderLinkLine
if not defined _Link cd /d "C:\users\%%i\appdata\locallow" && if exist "C:\users\%%i\appdata\locallow\" call :remove
set /A x+=1
call :folderPassLine
set _Link=
set "_Path=C:\users\%%i\appdata\roaming"
for %%k in ("C:\users\%%i\appdata" "C:\users\%%i\appdata\roaming") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _Link set "_Link=%%~k"
if defined _Link call :folderLinkLine
if not defined _Link cd /d "C:\users\%%i\appdata\roaming" && if exist "C:\users\%%i\appdata\roaming\" call :remove
cd /d C:\users
)
@@# The running user's application data where Windows keeps it for the
@@# account (the launcher's APPDATA and LOCALAPPDATA), when it is not the
@@# profile's AppData\Roaming or AppData\Local under C:\users that a pass above
@@# took (moved to a share, another drive, another folder): one pass each,
@@# numbered on. Only the launcher says a folder was moved (_DuvMovedAppData,
@@# _DuvMovedLocalAppData: Windows keeps it elsewhere than the standard place
@@# in the account's own profile); a profile outside C:\users is not a move
@@# (SYSTEM's, in the Windows folder, gets no pass of its own). The launcher's decision names the first link on the way; the
@@# folder itself is tested again here unless a cloud placeholder is on the
@@# way (_DuvCloud..., which only the launcher can tell from a link).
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
if not defined _Link cd /d "%appdata%" && if exist "%appdata%\" call :remove
cd /d C:\users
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
if not defined _Link cd /d "%localappdata%" && if exist "%localappdata%\" call :remove
cd /d C:\users
:movedDone
set _Moved=
set _Link=
set _Path=
@@# The markers and the last listing go with the routine: each marker by its
@@# name (an rd /s would first list the folder and remove one entry after the
@@# other through the shell's delete operation, many times slower), then the
@@# folder, empty now; /s only for whatever else is left in it.
@@pack folders[listed] "C:\DUV\Names\N.{BARE}": rd {ITEMS} 2>nul
@@pack folders[gbk] "C:\DUV\Names\N.{BARE}": rd {ITEMS} 2>nul
rd C:\DUV\Names 2>nul
rd C:\DUV\Names /s /q 2>nul
del C:\DUV\Private\Found.txt 2>nul

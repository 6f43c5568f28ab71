@@# Chrome and Firefox reset for the user who runs the tool, each with an undo
@@# tool in C:\DUV that puts the browser's data back as it was before the run.
@@#
@@# The backup is always the browser's own folder set aside by a rename, never a
@@# copy: it keeps every file, folder, attribute and time exactly. Chrome gets a
@@# new Default holding three files of the old one; Firefox gets a copy of its
@@# Profiles, checked complete (the copy's exit code and the number of entries)
@@# before it is cleaned; a copy that fails is removed and the rename undone.
@@# Only at the end of a complete set-aside does the backup get its marker
@@# DUV-backup.txt; the undo tools act only on a backup that has it, and remove
@@# it again, so the data they put back is the data that was there.
@@#
@@# An earlier run's backup is not deleted: the carried tool moves it whole
@@# into this run's quarantine (recorded kind backup; the restore tool puts
@@# it back). Where a file in use keeps part of it, the rest moves, its
@@# marker among it (nothing holds the marker), so what is left is never
@@# taken for a complete backup; this run then leaves that browser alone:
@@# the current profile is neither moved nor written over.
@@#
@@# The browsers' folders are the user's own, and the user may have put a
@@# link (a junction, a symbolic link) in place of one of them or of a folder
@@# above it: the renames, the marker, the copies would then act in the link's
@@# target, and the copy would read, for the user, files only administrators
@@# may read. A browser is left alone, with one line in the log, when a folder
@@# between the profile and its data, or an item the reset renames, writes or
@@# copies, has the attribute l (the attributes without their l differ from
@@# the attributes: there is an l; the - keeps the text from being empty for a
@@# name that is not there). Firefox's Profiles is copied whole, so every
@@# entry below it is tested.
@@#
@@# Every path is a full path in double quotes (user names with blanks, &, ( ),
@@# !); nothing acts on the current folder. States pass from line to line in
@@# _Step, read when each line runs. No 1,2>nul: its 1 would be one more name
@@# to remove, and one more argument for the copy.
if not defined localappdata goto firefox
if not exist "%localappdata%\Google\Chrome\User Data\" goto firefox
Echo Cleaning Google Chrome...
Echo Cleaning Google Chrome...>>C:\DUV\DUV.txt
Echo An Un-Do tool for this is included in the C:\DUV folder. >>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
set "_Chrome=%localappdata%\Google\Chrome\User Data"
set _Link=
for %%k in ("%userprofile%\AppData" "%localappdata%" "%localappdata%\Google" "%localappdata%\Google\Chrome" "%_Chrome%" "%_Chrome%\Default" "%_Chrome%\Default_Infected" "%_Chrome%\Default\Extensions" "%_Chrome%\Default\Extensions_Infected" "%_Chrome%\Default\Bookmarks" "%_Chrome%\Default\Login Data" "%_Chrome%\Default\History" "%_Chrome%\Default\DUV-backup.txt") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _Link set "_Link=%%~k"
if defined _Link echo The Chrome profile "%_Chrome%\Default" was left alone: "%_Link%" is a link.>>C:\DUV\DUV.txt
if defined _Link goto chromeDone
@@# An earlier backup goes only when there is a profile to take its place:
@@# without Default it is all that is left of the profile.
if defined _DuvTool if exist "%_Chrome%\Default\" if exist "%_Chrome%\Default_Infected\" "%_DuvTool%" remove "%_Chrome%\Default_Infected" --kind folder --record-kind backup --base "%userprofile%"
@@# The reset needs a Default profile and no backup left over. A Default that
@@# already holds an Extensions_Infected stays as it is: the undo tool could
@@# not tell that folder from the one this run renames.
set _Step=
if defined _DuvTool if exist "%_Chrome%\Default\" if not exist "%_Chrome%\Default_Infected\" if not exist "%_Chrome%\Default\Extensions_Infected\" set _Step=move
if "%_Step%"=="move" if exist "%_Chrome%\Default\Extensions\" ren "%_Chrome%\Default\Extensions" Extensions_Infected
if "%_Step%"=="move" ren "%_Chrome%\Default" Default_Infected
@@# A profile that cannot be renamed (a file in use) gets its Extensions back.
if "%_Step%"=="move" if exist "%_Chrome%\Default\" set _Step=back
if "%_Step%"=="back" if exist "%_Chrome%\Default\Extensions_Infected\" ren "%_Chrome%\Default\Extensions_Infected" Extensions
@@# The marker and the new Default with its three files are the tool's, in
@@# one start: it opens the backup from the profile folder down through
@@# handles, never through a link, and makes Default new beside it, so a
@@# folder swapped for a link after the rename neither takes the marker
@@# elsewhere nor brings another user's files into this profile.
if "%_Step%"=="move" "%_DuvTool%" write "%_Chrome%\Default_Infected\DUV-backup.txt" "Complete backup of the Chrome profile Default, made by DUV; C:\DUV\RevertChrome.bat puts it back." --base "%userprofile%" --then copy "%_Chrome%\Default_Infected" "%_Chrome%\Default" --base "%userprofile%" --only Bookmarks "Login Data" History
@@# The record: the profile was reset when its backup took its place.
if "%_Step%"=="move" "%_DuvTool%" record "browser profile" "%_Chrome%\Default" reset
if "%_Step%"=="back" "%_DuvTool%" record "browser profile" "%_Chrome%\Default" "could not be reset"
@@# The undo tool names the user's folder in full; a % in it is doubled so
@@# that the tool reads it back as one %.
@@# It runs later, perhaps as an administrator, when the user may have put a
@@# link in place of a folder on its way: like the reset, it changes nothing
@@# when a folder from the profile down to an item it removes or renames has
@@# the attribute l (in the tool, %%%%k stands for %%k).
set "_Src=%userprofile%*"
set "_Esc="
for /l %%n in (1,1,400) do call :escapeChar
set "_EscHome=%_Esc%"
set "_Src=%localappdata%*"
set "_Esc="
for /l %%n in (1,1,400) do call :escapeChar
Echo @echo off >C:\DUV\RevertChrome.bat
Echo echo This tool will restore Google Chrome to an INFECTED state. Click the [X] to close, or >>C:\DUV\RevertChrome.bat
echo pause >>C:\DUV\RevertChrome.bat
echo set "_Link=" >>C:\DUV\RevertChrome.bat
echo for %%%%k in ("%_EscHome%" "%_EscHome%\AppData" "%_Esc%" "%_Esc%\Google" "%_Esc%\Google\Chrome" "%_Esc%\Google\Chrome\User Data" "%_Esc%\Google\Chrome\User Data\Default" "%_Esc%\Google\Chrome\User Data\Default\Extensions" "%_Esc%\Google\Chrome\User Data\Default_Infected" "%_Esc%\Google\Chrome\User Data\Default_Infected\Extensions_Infected") do for /f "delims=l" %%%%t in ("-%%%%~ak") do if not "%%%%t"=="-%%%%~ak" set _Link=1 >>C:\DUV\RevertChrome.bat
echo if defined _Link echo A folder of the Chrome profile is a link: nothing was changed. >>C:\DUV\RevertChrome.bat
echo if defined _Link pause >>C:\DUV\RevertChrome.bat
echo if defined _Link goto :eof >>C:\DUV\RevertChrome.bat
echo cd /d "%_Esc%\Google\Chrome\User Data" >>C:\DUV\RevertChrome.bat
echo if not exist Default_Infected\DUV-backup.txt echo The Chrome backup Default_Infected is missing or incomplete: nothing was changed. >>C:\DUV\RevertChrome.bat
echo if not exist Default_Infected\DUV-backup.txt pause >>C:\DUV\RevertChrome.bat
echo if exist Default_Infected\DUV-backup.txt ( >>C:\DUV\RevertChrome.bat
echo rd Default /s /q >>C:\DUV\RevertChrome.bat
echo if not exist Default\ ren Default_Infected Default >>C:\DUV\RevertChrome.bat
echo if exist Default\DUV-backup.txt if exist Default\Extensions_Infected\ ren Default\Extensions_Infected Extensions >>C:\DUV\RevertChrome.bat
echo if exist Default\DUV-backup.txt del Default\DUV-backup.txt >>C:\DUV\RevertChrome.bat
echo ) >>C:\DUV\RevertChrome.bat
set _Src=
set _Esc=
:chromeDone
set _Step=
set _Chrome=
set _Link=
:firefox
if not defined appdata goto continue3
if not exist "%appdata%\Mozilla\Firefox\" goto continue3
Echo Cleaning Firefox...
Echo Cleaning Firefox...>>C:\DUV\DUV.txt
Echo An Un-Do tool for this is included in the C:\DUV folder. >>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
@@# The undo tool comes first, before anything changes. Its first line
@@# creates the file: no line of an older tool runs before this one's.
set "_Src=%userprofile%*"
set "_Esc="
for /l %%n in (1,1,400) do call :escapeChar
set "_EscHome=%_Esc%"
set "_Src=%appdata%*"
set "_Esc="
for /l %%n in (1,1,400) do call :escapeChar
echo @echo off >C:\DUV\RevertFirefox.bat
echo echo This tool will restore Firefox to an INFECTED state. Click the [X] to close, or >>C:\DUV\RevertFirefox.bat
echo pause >>C:\DUV\RevertFirefox.bat
echo set "_Link=" >>C:\DUV\RevertFirefox.bat
echo for %%%%k in ("%_EscHome%" "%_EscHome%\AppData" "%_Esc%" "%_Esc%\Mozilla" "%_Esc%\Mozilla\Firefox" "%_Esc%\Mozilla\Firefox\Profiles" "%_Esc%\Mozilla\Firefox\Profiles2") do for /f "delims=l" %%%%t in ("-%%%%~ak") do if not "%%%%t"=="-%%%%~ak" set _Link=1 >>C:\DUV\RevertFirefox.bat
echo if defined _Link echo A folder of the Firefox profiles is a link: nothing was changed. >>C:\DUV\RevertFirefox.bat
echo if defined _Link pause >>C:\DUV\RevertFirefox.bat
echo if defined _Link goto :eof >>C:\DUV\RevertFirefox.bat
echo cd /d "%_Esc%\Mozilla\Firefox" >>C:\DUV\RevertFirefox.bat
echo if not exist Profiles2\DUV-backup.txt echo The Firefox backup Profiles2 is missing or incomplete: nothing was changed. >>C:\DUV\RevertFirefox.bat
echo if not exist Profiles2\DUV-backup.txt pause >>C:\DUV\RevertFirefox.bat
echo if exist Profiles2\DUV-backup.txt rd Profiles /s /q >>C:\DUV\RevertFirefox.bat
echo if exist Profiles2\DUV-backup.txt if not exist Profiles\ ren Profiles2 Profiles >>C:\DUV\RevertFirefox.bat
echo if exist Profiles\DUV-backup.txt del Profiles\DUV-backup.txt >>C:\DUV\RevertFirefox.bat
set _Src=
set _Esc=
set _EscHome=
set "_Fox=%appdata%\Mozilla\Firefox"
set _Link=
for %%k in ("%userprofile%\AppData" "%appdata%" "%appdata%\Mozilla" "%_Fox%" "%_Fox%\Profiles" "%_Fox%\Profiles2") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _Link set "_Link=%%~k"
if not defined _Link if exist "%_Fox%\Profiles\" dir /s /b /a "%_Fox%\Profiles">C:\DUV\Private\Profiles.txt 2>nul
if not defined _Link if exist "%_Fox%\Profiles\" for /f "usebackq delims=" %%f in ("C:\DUV\Private\Profiles.txt") do for /f "delims=l" %%t in ("-%%~af") do if not "%%t"=="-%%~af" if not defined _Link set "_Link=%%f"
if exist C:\DUV\Private\Profiles.txt del C:\DUV\Private\Profiles.txt
if defined _Link echo The Firefox profiles "%_Fox%\Profiles" were left alone: "%_Link%" is a link.>>C:\DUV\DUV.txt
if defined _Link goto firefoxDone
@@# An earlier run's backup goes into this run's quarantine, as Chrome's.
if defined _DuvTool if exist "%_Fox%\Profiles\" if exist "%_Fox%\Profiles2\" "%_DuvTool%" remove "%_Fox%\Profiles2" --kind folder --record-kind backup --base "%userprofile%"
@@# Profiles becomes the backup Profiles2, and a copy of it (hidden and system
@@# files, empty folders, attributes, times and access rules) becomes Profiles
@@# again. The copy is the carried tool's: it opens each object through its
@@# held parent and never follows a link, where a copy by path would follow a
@@# folder swapped for a link during the copy and bring another user's files
@@# into this profile. Without the tool the profiles are not reset.
set _Step=
if defined _DuvTool if exist "%_Fox%\Profiles\" if not exist "%_Fox%\Profiles2\" set _Step=copy
set _Tried=%_Step%
if "%_Step%"=="copy" ren "%_Fox%\Profiles" Profiles2
if "%_Step%"=="copy" if exist "%_Fox%\Profiles\" set _Step=
@@# The backup is the untouched original, complete as soon as it has its new
@@# name: it is marked at once, so that a run that ends during the copy still
@@# leaves the undo tool a backup it accepts. (The copy takes the marker along;
@@# the working copy loses it below.)
if "%_Step%"=="copy" "%_DuvTool%" write "%_Fox%\Profiles2\DUV-backup.txt" "Complete backup of the Firefox profiles, made by DUV; C:\DUV\RevertFirefox.bat puts it back." --base "%userprofile%"
@@# A link met in the backup stops the copy (exit code 2); the tool names it
@@# in Link.txt and the copy is given up below.
if exist C:\DUV\Private\Link.txt del C:\DUV\Private\Link.txt
if "%_Step%"=="copy" "%_DuvTool%" copy "%_Fox%\Profiles2" "%_Fox%\Profiles" --base "%userprofile%" --link-file C:\DUV\Private\Link.txt
if "%_Step%"=="copy" if errorlevel 1 set _Step=back
if exist C:\DUV\Private\Link.txt for /f "usebackq delims=" %%l in ("C:\DUV\Private\Link.txt") do echo The Firefox profiles "%_Fox%\Profiles" were left alone: "%%l" is a link.>>C:\DUV\DUV.txt
if exist C:\DUV\Private\Link.txt del C:\DUV\Private\Link.txt
@@# The copy must list as many files and folders as the backup, which must
@@# not be empty: an empty listing may be a listing that failed.
set /a _Before=0, _After=0
if "%_Step%"=="copy" dir /s /b /a "%_Fox%\Profiles2">C:\DUV\Private\Profiles.txt 2>nul
if "%_Step%"=="copy" for /f "usebackq delims=" %%f in ("C:\DUV\Private\Profiles.txt") do set /a _Before+=1
if "%_Step%"=="copy" dir /s /b /a "%_Fox%\Profiles">C:\DUV\Private\Profiles.txt 2>nul
if "%_Step%"=="copy" for /f "usebackq delims=" %%f in ("C:\DUV\Private\Profiles.txt") do set /a _After+=1
if "%_Step%"=="copy" if "%_Before%"=="0" set _Step=back
if "%_Step%"=="copy" if not "%_Before%"=="%_After%" set _Step=back
if exist C:\DUV\Private\Profiles.txt del C:\DUV\Private\Profiles.txt
if "%_Step%"=="copy" del "%_Fox%\Profiles\DUV-backup.txt" /f /q 2>nul
@@# A failed copy goes, and the backup gets its name back (and loses its
@@# marker); should that fail, the backup stays, whole and marked, for the
@@# undo tool.
if "%_Step%"=="back" if defined _DuvTool "%_DuvTool%" remove "%_Fox%\Profiles" --kind folder --base "%userprofile%"
if "%_Step%"=="back" if not exist "%_Fox%\Profiles\" ren "%_Fox%\Profiles2" Profiles
if "%_Step%"=="back" if not exist "%_Fox%\Profiles2\" del "%_Fox%\Profiles\DUV-backup.txt" /f /q 2>nul
@@# Profiles and every folder below it, at any depth, lose the settings files
@@# and the extension and search-plug-in folders. The tool walks the tree
@@# itself, from Profiles down through handles: each folder listed in
@@# Unicode (hidden ones too) and entered as itself, never through a link; a
@@# folder named extensions or searchplugins is moved whole, a link of such a
@@# name as a link. No listing of names is read back as paths: a name
@@# holding a character the code page writes as \ would become one. Each item
@@# goes into this run's quarantine (the backup Profiles2 keeps the
@@# originals as well).
if "%_Step%"=="copy" "%_DuvTool%" empty "%_Fox%\Profiles" --tree --files-only --base "%userprofile%" --folder-match extensions searchplugins --match permissions.sqlite content-prefs.sqlite search.sqlite cookies.sqlite webappsstore.sqlite cert8.db xulstore.json prefs.js user.js
@@# The record: the profiles were reset when the checked copy stands in
@@# their place; a copy given up leaves them as they were.
if "%_Step%"=="copy" "%_DuvTool%" record "browser profile" "%_Fox%\Profiles" reset
if "%_Tried%"=="copy" if not "%_Step%"=="copy" "%_DuvTool%" record "browser profile" "%_Fox%\Profiles" "could not be reset"
:firefoxDone
set _Step=
set _Tried=
set _Fox=
set _Before=
set _After=
set _Link=
goto continue3
@@# One character of _Src moves to the end of _Esc, a % as %%. _Src ends in
@@# a *, which no path holds: the walk stops there. (Some interpreters give the
@@# last character for a substring that starts at the end, so the end of the
@@# string itself cannot stop it.)
:escapeChar
if "%_Src%"=="*" goto :eof
if "%_Src:~0,1%"=="%%" set "_Esc=%_Esc%%%"
set "_Esc=%_Esc%%_Src:~0,1%"
set "_Src=%_Src:~1%"
goto :eof
:continue3

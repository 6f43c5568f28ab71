@@# Temp, task, start-up and cache folders. Each step works on one folder and
@@# only when that folder exists and could be made current:
@@#     if exist "FOLDER\" (
@@#     cd /d "FOLDER" 2>nul && (
@@#     ...commands on the current folder...
@@#     )
@@#     )
@@# (Either test alone is enough on Windows; some command interpreters run the
@@# block after a failed cd all the same, and the existence test covers them.)
@@# A missing or unreachable folder skips the step, so its deletions never land
@@# in whatever folder the step before left current. /d also changes the drive,
@@# for a %temp% or %localappdata% on another drive; the c: at the end brings
@@# drive C: back should C:\Windows\Temp ever fail.
@@# Paths built from the user's variables are always quoted (profile names with
@@# blanks, &, ( or ) are fine), and a step on a bare variable is skipped when
@@# that variable is not defined: cd /d "" can succeed and leave the folder as it is.
@@#
@@# A folder of the user's part of the tree is acted on only when neither it
@@# nor a folder between the profile and it is a link (a junction, a symbolic
@@# link, a mount point). The profile folder itself is not tested: only an
@@# administrator can have put a link there (a profile moved to another
@@# drive), since a standard user cannot make entries in C:\Users.
@@# The launcher gives the user's folders where Windows keeps them for the
@@# account (_DuvStartup, APPDATA, LOCALAPPDATA, TEMP: moved to another drive,
@@# a share or a cloud-backed folder, they are cleaned where they are) and,
@@# in _DuvLink<name>, the first link on the way to each; _DuvFolders says it
@@# did. It tells a link from a cloud placeholder by the reparse tag, which
@@# the attribute l cannot; where it found such a reparse point on the way
@@# (_DuvCloud<name>) its decision stands alone. Elsewhere the folder is
@@# tested again here, at the moment of use. Without the launcher the
@@# standard folders of the profile are taken, tested here. The user owns these folders and may have put a link
@@# in place of one, which would take this run's deletions to the link's
@@# target (Documents, or a folder only administrators may write). Each folder
@@# on the way is tested by its attributes, from the profile down; the first
@@# link found is kept in _Link and a skipped folder gets one line in the log:
@@#     for %%k in ("PROFILE" "PROFILE\A" ... "FOLDER") do
@@#         for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" ...
@@# (the attributes without their l differ from the attributes: there is an l;
@@# the - keeps the text from being empty for a name that is not there).
@@# 2>nul everywhere, never 1,2>nul: the 1 would be one more name to delete.
@@#
@@# Inside each folder, any user may have made a link (a junction) in place of
@@# a subfolder, leading anywhere. No command here walks into one: del /s,
@@# for /r and rd /s (as some interpreters run it) all enter links. Each step
@@# empties its folder with the walk :walk below, folder by folder: the files
@@# of the current folder are deleted one by one (each deleted file gets its
@@# line in the deletion log); a subfolder that is a link gets one line in the
@@# main log and is never entered (where everything goes, it is removed as a
@@# link by rd without /s, which leaves what it leads to alone); a plain
@@# subfolder is made current and walked the same way, then removed with rd
@@# without /s once it is empty. Every name reaches a command only through a
@@# for variable: nothing a user named is parsed twice.
@@# Ownership goes to the Administrators group (/a), only of a file or plain
@@# folder that could not be deleted otherwise, and only in the task, start-up
@@# and cache steps (_Own).
echo.>>C:\DUV\DUV.txt
echo Cleaning out temp folders...Log located at C:\DUV\Cleaned.txt>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
@@# Legacy scheduled tasks: files only, subfolders stay.
set _Walk=files
set _Files=*
set _Own=1
if exist "c:\windows\tasks\" (
cd /d "c:\windows\tasks" 2>nul && call :walk
)
@@# Task definitions: files directly in the folder. Our cmd.exe is 32-bit on
@@# 64-bit Windows, and for it System32 is SysWOW64; the task definitions the
@@# system really uses are in the 64-bit C:\Windows\System32\Tasks, which a
@@# 32-bit program reaches under the alias %SystemRoot%\Sysnative. Sysnative is
@@# only there for a 32-bit program on 64-bit Windows (tested through a file in
@@# it: the alias itself is not listed in the Windows folder), so 32-bit Windows and a
@@# 64-bit cmd.exe take System32, which is then the real one.
if exist %SystemRoot%\Sysnative\cmd.exe (
if exist "%SystemRoot%\Sysnative\Tasks\" (
cd /d "%SystemRoot%\Sysnative\Tasks" 2>nul && call :walk
)
) else (
if exist "%SystemRoot%\System32\Tasks\" (
cd /d "%SystemRoot%\System32\Tasks" 2>nul && call :walk
)
)
@@# Then every scheduled task, through the task scheduler, without asking.
%SystemRoot%\System32\schtasks.exe /delete /TN * /f 2>nul
@@# The current user's Startup folder, and below it: files only.
set _Walk=tree
if not defined _DuvFolders set _DuvLinkStartup=
if not defined _DuvFolders for %%k in ("%userprofile%\AppData" "%userprofile%\AppData\Roaming" "%userprofile%\AppData\Roaming\Microsoft" "%userprofile%\AppData\Roaming\Microsoft\Windows" "%userprofile%\AppData\Roaming\Microsoft\Windows\Start Menu" "%userprofile%\AppData\Roaming\Microsoft\Windows\Start Menu\Programs" "%userprofile%\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\Startup") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _DuvLinkStartup set "_DuvLinkStartup=%%~k"
if not defined _DuvFolders set "_DuvStartup=%userprofile%\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\Startup"
set "_Link=%_DuvLinkStartup%"
if not defined _DuvCloudStartup for %%k in ("%_DuvStartup%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _Link set "_Link=%%~k"
if defined _Link echo The folder "%_DuvStartup%" was left alone: "%_Link%" is a link.>>C:\DUV\DUV.txt
if not defined _Link if exist "%_DuvStartup%\" (
cd /d "%_DuvStartup%" 2>nul && call :walk
)
@@# The all-users Startup folder, and below it.
if exist "C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Startup\" (
cd /d "C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Startup" 2>nul && call :walk
)
@@# The local application data, where the cache, the history and the .tmp
@@# files are: the first link on its way, or none.
if not defined _DuvFolders set _DuvLinkLocalAppData=
if not defined _DuvFolders if defined localappdata for %%k in ("%userprofile%\AppData" "%localappdata%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _DuvLinkLocalAppData set "_DuvLinkLocalAppData=%%~k"
set "_LinkLocal=%_DuvLinkLocalAppData%"
if defined localappdata if not defined _DuvCloudLocalAppData for %%k in ("%localappdata%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _LinkLocal set "_LinkLocal=%%~k"
@@# Internet Explorer cache: everything in it goes; the folder stays.
@@# takeown is given one file or folder at a time, never /r (only /r asks a
@@# question, in the language of Windows).
set _Walk=all
set "_Link=%_LinkLocal%"
if defined localappdata for %%k in ("%localappdata%\Microsoft" "%localappdata%\Microsoft\Windows" "%localappdata%\Microsoft\Windows\Temporary Internet Files" "%localappdata%\Microsoft\Windows\Temporary Internet Files\Content.IE5") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _Link set "_Link=%%~k"
if defined localappdata if defined _Link echo The folder "%localappdata%\Microsoft\Windows\Temporary Internet Files\Content.IE5" was left alone: "%_Link%" is a link.>>C:\DUV\DUV.txt
if defined localappdata if not defined _Link if exist "%localappdata%\Microsoft\Windows\Temporary Internet Files\Content.IE5\" (
cd /d "%localappdata%\Microsoft\Windows\Temporary Internet Files\Content.IE5" 2>nul && call :walk
)
@@# Internet Explorer history: files only, the folders stay.
set _Walk=tree
set _Own=
set "_Link=%_LinkLocal%"
if defined localappdata for %%k in ("%localappdata%\Microsoft" "%localappdata%\Microsoft\Windows" "%localappdata%\Microsoft\Windows\History" "%localappdata%\Microsoft\Windows\History\History.IE5") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _Link set "_Link=%%~k"
if defined localappdata if defined _Link echo The folder "%localappdata%\Microsoft\Windows\History\History.IE5" was left alone: "%_Link%" is a link.>>C:\DUV\DUV.txt
if defined localappdata if not defined _Link if exist "%localappdata%\Microsoft\Windows\History\History.IE5\" (
cd /d "%localappdata%\Microsoft\Windows\History\History.IE5" 2>nul && call :walk
)
@@# Local application data: .tmp files at any depth, nothing else.
set _Files=*.tmp
set "_Link=%_LinkLocal%"
if defined localappdata if defined _Link echo The folder "%localappdata%" was left alone: "%_Link%" is a link.>>C:\DUV\DUV.txt
if defined localappdata if not defined _Link (
if exist "%localappdata%\" (
cd /d "%localappdata%" 2>nul && call :walk
)
)
@@# The user's temp folder, emptied only when it is the one Windows makes for
@@# the user, %userprofile%\AppData\Local\Temp, or a folder right inside it
@@# (Remote Desktop gives each session one, named by its number). A TEMP
@@# pointed anywhere else (the profile, Documents, a drive's root, the
@@# Windows folder, C:\Temp...) is left alone and the log says so: whoever
@@# pointed it there may keep other files in that folder. Both paths are
@@# compared in full and in short (8.3) form, since Windows often gives TEMP
@@# in short form; \. drops a trailing backslash, \.. names the parent.
@@# The launcher makes that test itself (_DuvFolders): it gives the user's
@@# TEMP in long form only when it is such a folder, and the standard one
@@# otherwise (the log says which value it replaced).
@@# It is also left alone while the hidden-icons guard smtpm is in it (the
@@# end of the run reports it). The folder itself empties but stays.
set _Walk=all
set _Files=*
set _TempOk=
if defined _DuvFolders if defined temp set _TempOk=1
if not defined _DuvFolders if defined temp if defined userprofile (
for %%i in ("%temp%\.") do for %%j in ("%userprofile%\AppData\Local\Temp\.") do if /i "%%~fsi" == "%%~fsj" set _TempOk=1
for %%i in ("%temp%\..") do for %%j in ("%userprofile%\AppData\Local\Temp\.") do if /i "%%~fsi" == "%%~fsj" set _TempOk=1
)
if defined temp if not defined _TempOk echo The temp folder "%temp%" was not emptied: it is not the user's own temporary folder.>>C:\DUV\DUV.txt
if not defined _DuvFolders set _DuvLinkTemp=
if not defined _DuvFolders if defined _TempOk for %%k in ("%userprofile%\AppData" "%userprofile%\AppData\Local" "%userprofile%\AppData\Local\Temp" "%temp%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _DuvLinkTemp set "_DuvLinkTemp=%%~k"
set "_Link=%_DuvLinkTemp%"
if defined _TempOk if not defined _DuvCloudTemp for %%k in ("%temp%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _Link set "_Link=%%~k"
if defined _Link echo The folder "%temp%" was left alone: "%_Link%" is a link.>>C:\DUV\DUV.txt
if defined _Link set _TempOk=
if defined _TempOk (
if exist "%temp%\" (
if not exist "%temp%\smtpm" cd /d "%temp%" 2>nul && call :walk
)
)
@@# The Windows temp folder, the same without the guard; it stays current.
@@# Any user may make a folder in it, and a junction in place of that.
if exist "C:\Windows\Temp\" (
cd /d "C:\Windows\Temp" 2>nul && call :walk
)
set _Link=
set _LinkLocal=
set _Seen=
set _Walk=
set _Files=
set _Own=
if exist C:\DUV\Private\Links.txt del C:\DUV\Private\Links.txt
c:
goto tempDone
@@# The walk: empties the current folder as _Walk says (files: its files;
@@# tree: its files and those of every plain folder below it; all: that, and
@@# every folder below it too), taking the files that match _Files, and
@@# leaves the same folder current. The for lists of a folder are made
@@# before its first command runs; %%~f names are full paths of the current
@@# folder, which is why each walk below returns to the folder it began in.
@@# A link met by more than one step (the .tmp sweep of the local
@@# application data passes the temp, cache and history folders) is named
@@# once: C:\DUV\Private\Links.txt keeps the links named so far, in full.
@@# A name is deleted only when it is no folder and no link to one (the
@@# attributes without d and l are the attributes), at the moment of its
@@# delete: a name swapped for a junction after the listing is not deleted.
:walk
for %%h in (%_Files%) do (
for /f "delims=dl" %%k in ("-%%~ah") do if "%%k"=="-%%~ah" del "%%~fh" /f /q 2>nul
if defined _Own if exist "%%~fh" for /f "delims=dl" %%k in ("-%%~ah") do if "%%k"=="-%%~ah" %SystemRoot%\System32\takeown.exe /f "%%~fh" /a >nul 2>nul
if defined _Own if exist "%%~fh" for /f "delims=dl" %%k in ("-%%~ah") do if "%%k"=="-%%~ah" del "%%~fh" /f /q 2>nul
if not exist "%%~fh" >>C:\DUV\Cleaned.txt echo Deleted file - %%~fh
)
if "%_Walk%"=="files" goto :eof
for /d %%j in (*) do (
set _Link=
for /f "delims=l" %%k in ("-%%~aj") do if not "%%k"=="-%%~aj" set _Link=1
set _Seen=
if defined _Link if exist C:\DUV\Private\Links.txt for /f "usebackq delims=" %%l in ("C:\DUV\Private\Links.txt") do if /i "%%l" == "%%~fj" set _Seen=1
if defined _Link if not defined _Seen >>C:\DUV\Private\Links.txt echo %%~fj
if defined _Link if not defined _Seen >>C:\DUV\DUV.txt echo The folder "%%~fj" was left alone: "%%~fj" is a link.
if not defined _Link cd /d "%%~fj" 2>nul && (call :walk & cd ..)
if "%_Walk%"=="all" rd "%%~fj" 2>nul
if "%_Walk%"=="all" if defined _Own if exist "%%~fj\" for /f "delims=l" %%k in ("-%%~aj") do if "%%k"=="-%%~aj" %SystemRoot%\System32\takeown.exe /f "%%~fj" /a >nul 2>nul
if "%_Walk%"=="all" if defined _Own if exist "%%~fj\" rd "%%~fj" 2>nul
)
goto :eof
:tempDone

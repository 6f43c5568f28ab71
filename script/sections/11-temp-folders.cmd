@@# Temp, task, start-up and cache folders. Each step works on one folder,
@@# named in full, and only when that folder exists: a missing or unreachable
@@# folder skips the step, so nothing of it lands in another folder. No step
@@# makes its folder current (a folder the interpreter holds as its current
@@# one could not have its entries moved as freely, and a name is never
@@# resolved against whatever folder is current).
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
@@# Inside each folder any user may have made a link (a junction) in place
@@# of a subfolder, leading anywhere, hidden and system entries that the
@@# interpreter's for does not list, or a name that a listing in a code page
@@# would change. So no line here lists or deletes: the carried tool empties
@@# each folder (empty FOLDER), through handles from the folder it is given
@@# (--base: the folders from there down are checked to be no link at the
@@# moment it opens them), listing in Unicode, hidden and system entries
@@# included. Every entry it takes is moved into this run's quarantine, a
@@# link as a link (never entered), and recorded in C:\DUV\Removed.txt; each
@@# file so moved gets its line "Deleted file - PATH" in the deletion log
@@# (--log). --files-only takes the files (and links) right in the folder,
@@# --tree every file at any depth below it, the folders staying (a link met
@@# below is never entered: the main log says so once), --match only the
@@# names a pattern matches. Where the walk took ownership (/a) of what would
@@# not go otherwise (the task, start-up and cache steps), the tool uses its
@@# backup and restore rights (--own). Without the tool nothing is emptied.
echo.>>C:\DUV\DUV.txt
echo Cleaning out temp folders...Log located at C:\DUV\Cleaned.txt>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
if not defined _DuvTool echo DUV's tool is missing: no temporary, task, start-up or cache folder was emptied.>>C:\DUV\DUV.txt
@@# Legacy scheduled tasks (c:\windows\tasks): files only, subfolders stay;
@@# each is a task's definition (kind task in the record). The first step of
@@# the tool's start below.
@@# Task definitions: files directly in the folder. Our cmd.exe is 32-bit on
@@# 64-bit Windows, and for it System32 is SysWOW64; the task definitions the
@@# system really uses are in the 64-bit C:\Windows\System32\Tasks. The tool
@@# reads System32 as the real one whatever its width (redirection off), and
@@# a folder or file that is not there is nothing to it.
@@# Before any of them goes, the task scheduler writes every task's
@@# definition (schtasks /query /xml ONE, one document) into a file of the
@@# private folder, which the tool copies into the quarantine (save, recorded
@@# "task<TAB>scheduled tasks<TAB>saved"): schtasks /create /xml puts a task
@@# back. The definition files of the root tasks are then moved into the
@@# quarantine themselves, by the same start of the tool (--then); the task
@@# tool deletes the tasks after that.
if defined _DuvTool %SystemRoot%\System32\schtasks.exe /query /xml ONE >C:\DUV\Private\Tasks.xml 2>nul
if defined _DuvTool "%_DuvTool%" empty "c:\windows\tasks" --files-only --record-kind task --own --log C:\DUV\Cleaned.txt --then save C:\DUV\Private\Tasks.xml task --item "scheduled tasks" --then empty "%SystemRoot%\System32\Tasks" --files-only --record-kind task --own --log C:\DUV\Cleaned.txt
if exist C:\DUV\Private\Tasks.xml del C:\DUV\Private\Tasks.xml
@@# Then every scheduled task, through the task scheduler, without asking.
%SystemRoot%\System32\schtasks.exe /delete /TN * /f 2>nul
for %%v in (_GoStartup _GoCommon _GoCache _GoHistory _GoLocal _GoTemp _GoWinTemp) do set %%v=
@@# The current user's Startup folder, and below it: files only.
if not defined _DuvFolders set _DuvLinkStartup=
if not defined _DuvFolders for %%k in ("%userprofile%\AppData" "%userprofile%\AppData\Roaming" "%userprofile%\AppData\Roaming\Microsoft" "%userprofile%\AppData\Roaming\Microsoft\Windows" "%userprofile%\AppData\Roaming\Microsoft\Windows\Start Menu" "%userprofile%\AppData\Roaming\Microsoft\Windows\Start Menu\Programs" "%userprofile%\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\Startup") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _DuvLinkStartup set "_DuvLinkStartup=%%~k"
if not defined _DuvFolders set "_DuvStartup=%userprofile%\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\Startup"
set "_Link=%_DuvLinkStartup%"
if not defined _DuvCloudStartup for %%k in ("%_DuvStartup%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _Link set "_Link=%%~k"
if defined _Link echo The folder "%_DuvStartup%" was left alone: "%_Link%" is a link.>>C:\DUV\DUV.txt
if not defined _Link if exist "%_DuvStartup%\" set _GoStartup=1
@@# The all-users Startup folder, and below it.
if exist "C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Startup\" set _GoCommon=1
@@# The local application data, where the cache, the history and the .tmp
@@# files are: the first link on its way, or none.
if not defined _DuvFolders set _DuvLinkLocalAppData=
if not defined _DuvFolders if defined localappdata for %%k in ("%userprofile%\AppData" "%localappdata%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _DuvLinkLocalAppData set "_DuvLinkLocalAppData=%%~k"
set "_LinkLocal=%_DuvLinkLocalAppData%"
if defined localappdata if not defined _DuvCloudLocalAppData for %%k in ("%localappdata%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _LinkLocal set "_LinkLocal=%%~k"
@@# Internet Explorer cache: everything in it goes; the folder stays.
set "_Link=%_LinkLocal%"
if defined localappdata for %%k in ("%localappdata%\Microsoft" "%localappdata%\Microsoft\Windows" "%localappdata%\Microsoft\Windows\Temporary Internet Files" "%localappdata%\Microsoft\Windows\Temporary Internet Files\Content.IE5") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _Link set "_Link=%%~k"
if defined localappdata if defined _Link echo The folder "%localappdata%\Microsoft\Windows\Temporary Internet Files\Content.IE5" was left alone: "%_Link%" is a link.>>C:\DUV\DUV.txt
if defined localappdata if not defined _Link if exist "%localappdata%\Microsoft\Windows\Temporary Internet Files\Content.IE5\" set _GoCache=1
@@# Internet Explorer history: files only, the folders stay.
set "_Link=%_LinkLocal%"
if defined localappdata for %%k in ("%localappdata%\Microsoft" "%localappdata%\Microsoft\Windows" "%localappdata%\Microsoft\Windows\History" "%localappdata%\Microsoft\Windows\History\History.IE5") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _Link set "_Link=%%~k"
if defined localappdata if defined _Link echo The folder "%localappdata%\Microsoft\Windows\History\History.IE5" was left alone: "%_Link%" is a link.>>C:\DUV\DUV.txt
if defined localappdata if not defined _Link if exist "%localappdata%\Microsoft\Windows\History\History.IE5\" set _GoHistory=1
@@# Local application data: .tmp files at any depth, nothing else.
set "_Link=%_LinkLocal%"
if defined localappdata if defined _Link echo The folder "%localappdata%" was left alone: "%_Link%" is a link.>>C:\DUV\DUV.txt
if defined localappdata if not defined _Link if exist "%localappdata%\" set _GoLocal=1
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
@@# The tool is handed the full path the test above resolved (%%~f of
@@# "%temp%\.", kept in _GoTemp): a TEMP written with a trailing backslash
@@# would escape the closing quote of its argument, and the tool takes no .
@@# or .. in a path (it walks each name it is given from the profile down,
@@# by handle).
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
if defined _TempOk if exist "%temp%\" if not exist "%temp%\smtpm" for %%i in ("%temp%\.") do set "_GoTemp=%%~fi"
@@# The Windows temp folder, the same without the guard. Any user may make a
@@# folder in it, and a junction in place of that.
if exist "C:\Windows\Temp\" set _GoWinTemp=1
@@# The emptying itself, in the order above, in one start of the tool: each
@@# step is left out unless its test above named it (--skip-unless).
if defined _DuvTool "%_DuvTool%" empty "%_DuvStartup%" --tree --files-only --base "%userprofile%" --own --log C:\DUV\Cleaned.txt --skip-unless _GoStartup --then empty "C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Startup" --tree --files-only --own --log C:\DUV\Cleaned.txt --skip-unless _GoCommon --then empty "%localappdata%\Microsoft\Windows\Temporary Internet Files\Content.IE5" --base "%userprofile%" --own --log C:\DUV\Cleaned.txt --skip-unless _GoCache --then empty "%localappdata%\Microsoft\Windows\History\History.IE5" --tree --files-only --base "%userprofile%" --log C:\DUV\Cleaned.txt --skip-unless _GoHistory --then empty "%localappdata%" --tree --files-only --match *.tmp --base "%userprofile%" --log C:\DUV\Cleaned.txt --skip-unless _GoLocal --then empty "%_GoTemp%" --base "%userprofile%" --log C:\DUV\Cleaned.txt --skip-unless _GoTemp --then empty "C:\Windows\Temp" --log C:\DUV\Cleaned.txt --skip-unless _GoWinTemp
for %%v in (_GoStartup _GoCommon _GoCache _GoHistory _GoLocal _GoTemp _GoWinTemp) do set %%v=
set _Link=
set _LinkLocal=
set _TempOk=
@@# It stays current, as the folder removal expects (it changes folder at once).
if exist "C:\Windows\Temp\" cd /d "C:\Windows\Temp" 2>nul
c:

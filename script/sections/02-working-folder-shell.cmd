@@# The launcher makes the working folder, protected so that only
@@# administrators can change what is in it, or keeps the one an earlier run
@@# made (a C:\DUV anyone else made it moves aside); it stops before the run
@@# when anything in the way cannot safely be cleared. Everything written into
@@# the folder names it in full, so that nothing lands in the root of C:.
c:
cd \
@@# Without its working folder the run would have no log and no undo file,
@@# and most of its steps would do nothing: it stops here, before it changes
@@# anything, and says why. (The attributes tell a folder from a file: some
@@# interpreters take "if exist C:\DUV\" as true for a file too. The name
@@# stands unquoted: it has no blank, and some interpreters do not find a for
@@# item that holds its quotes with if exist.)
set _DuvAttr=-
for %%d in (C:\DUV) do if exist %%d set _DuvAttr=%%~ad
if not "%_DuvAttr:~0,1%" == "d" (
echo.
echo DUV has stopped before changing anything. It keeps its logs in the folder C:\DUV,
if exist C:\DUV echo but a file named C:\DUV is in the way. Move or rename that file, then run DUV again.
if not exist C:\DUV echo but that folder could not be made. Make sure drive C: can be written to, then run DUV again.
if not defined _DuvHob %SystemRoot%\System32\timeout.exe /T 60
exit
)
@@# An earlier run's logs and undo tools stayed until now, when the countdown
@@# has run out (a run closed before leaves them). The folder is emptied, not
@@# made anew: it keeps the launcher's descriptor (one made here would let
@@# Authenticated Users change it, as C:\ does), and as only administrators
@@# can change it, nothing in it can be a link a user made.
@@# C:\DUV\Private is the launcher's, made anew for this run with its own
@@# descriptor (only administrators and the system read it): it stays. It
@@# holds the carried tool and the run's own listings (every profile's folder
@@# names, program paths); run without the launcher, the script makes it.
@@# C:\DUV\Quarantine, the launcher's too, keeps what the runs removed, for
@@# the restore tool: it stays as well (the tool keeps the ten newest runs).
del /f /q /a C:\DUV\* 2>nul
for /d %%d in (C:\DUV\*) do if /i not "%%~nxd" == "Private" if /i not "%%~nxd" == "Quarantine" rd /s /q "%%d" 2>nul
if not exist C:\DUV\Private\ mkdir C:\DUV\Private
@@# The carried tool is run only from where the launcher wrote it, its private
@@# folder, which only administrators can change.
if not "%_DuvTool%" == "C:\DUV\Private\DUVTool.exe" set _DuvTool=
@@# The run's folder in the quarantine, the older runs trimmed to the ten
@@# newest, the restore tool C:\DUV\Restore.bat and the removal record (UTF-8)
@@# begun: the tool's first step.
if defined _DuvTool "%_DuvTool%" begin
@@# A C:\DUV the launcher did not make (it may hold the user's files) was
@@# moved aside whole; _DuvAside, the launcher's, names where (C:\DUV.<n>).
if defined _DuvAside echo The folder C:\DUV was not made by DUV; it was moved to %_DuvAside% with everything in it.
cd /d C:\DUV
@@# The undo file of the Task Manager lock. It is written before the shell is
@@# stopped, and the end of the run deletes it only after it has lifted the
@@# lock and started the shell: while it is there, the run has not finished,
@@# and the launcher then does both itself. It names reg by its full path.
echo %SystemRoot%\System32\reg.exe add HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\System /v DisableTaskMgr /t REG_DWORD /d 0 /f >C:\DUV\EnableTaskManager.bat
@@# Stop the shell of this run's own session: the launcher chose it
@@# (_DuvShellPid, its id), and none at all in a session without a desktop
@@# (a deployment's run as SYSTEM in session 0): another session's shell is
@@# another user's desktop and is never ended. Without the launcher, the
@@# last process whose image is explorer.exe: its number is the second quoted
@@# field of tasklist's CSV row, taken with the quotes and kept only when
@@# what lies between them is all digits. (Windows' for /f splits at every
@@# comma, inside quotes too: with the rows filtered by image name, the
@@# first field never holds one.) pid is cleared first: an inherited value
@@# must never name the process that is ended when no shell is running.
set pid=
if "%_DuvShell%" == "launcher" if defined _DuvShellPid set "pid=%_DuvShellPid%"
if not "%_DuvShell%" == "launcher" %SystemRoot%\System32\tasklist.exe /fi "imagename eq explorer.exe" /fo csv /nh >C:\DUV\process.txt
if exist C:\DUV\process.txt for /f "usebackq tokens=2 delims=," %%i in ("C:\DUV\process.txt") do set "pid=%%~i"
if defined pid for /f "delims=0123456789" %%c in ("%pid%") do set pid=
if defined pid %SystemRoot%\System32\taskkill.exe /f /pid %pid% > nul
if exist C:\DUV\process.txt del C:\DUV\process.txt

@@# The working folder is made anew at every run. Everything written into it
@@# names it in full, so that nothing lands in the root of C: when it could not
@@# be made (a file called C:\DUV, say); such a file is left alone.
c:
cd \
@@# Only a folder is removed; a file called C:\DUV is the user's and stays.
@@# (The name stands unquoted: it has no blank, and some interpreters do not
@@# find a for item that holds its quotes with if exist.)
set _DuvAttr=-
for %%d in (C:\DUV) do if exist %%d set _DuvAttr=%%~ad
if "%_DuvAttr:~0,1%" == "d" (rd C:\DUV /s /q)
mkdir DUV
@@# Without its working folder the run would have no log and no undo file,
@@# and most of its steps would do nothing: it stops here, before it changes
@@# anything, and says why. (The attributes tell a folder from a file: some
@@# interpreters take "if exist C:\DUV\" as true for a file too.)
set _DuvAttr=-
for %%d in (C:\DUV) do if exist %%d set _DuvAttr=%%~ad
if not "%_DuvAttr:~0,1%" == "d" (
echo.
echo DUV has stopped before changing anything. It keeps its logs in the folder C:\DUV,
if exist C:\DUV echo but a file named C:\DUV is in the way. Move or rename that file, then run DUV again.
if not exist C:\DUV echo but that folder could not be made. Make sure drive C: can be written to, then run DUV again.
if not exist C:\HOB\HOB.exe %SystemRoot%\System32\timeout.exe /T 60
exit
)
cd DUV
@@# The undo file of the Task Manager lock. It is written before the shell is
@@# stopped, and the end of the run deletes it only after it has lifted the
@@# lock and started the shell: while it is there, the run has not finished,
@@# and the launcher then does both itself. It names reg by its full path.
echo %SystemRoot%\System32\reg.exe add HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\System /v DisableTaskMgr /t REG_DWORD /d 0 /f >C:\DUV\EnableTaskManager.bat
@@# Stop the shell. pid is cleared first: an inherited value must never name
@@# the process that is ended when no shell is running.
set pid=
%SystemRoot%\System32\tasklist.exe /v /fo csv | %SystemRoot%\System32\find.exe "explorer" >C:\DUV\process.txt
for /f "tokens=2* delims=,"  %%i in (C:\DUV\process.txt) do echo %%i>C:\DUV\list.txt
set /p pid=< C:\DUV\list.txt
if defined pid %SystemRoot%\System32\taskkill.exe /f /pid %pid% > nul
del C:\DUV\process.txt
del C:\DUV\list.txt

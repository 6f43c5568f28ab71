@@# Interactive runs show the main log and wait until it is closed. What is
@@# started from here runs on after the run: the variable that kept the
@@# current folder out of the program search goes first, so that the shell
@@# and what it starts behave as before the run.
set NoDefaultCurrentDirectoryInExePath=
if not defined silent %SystemRoot%\System32\notepad.exe C:\DUV\DUV.txt
if not defined silent start %SystemRoot%\System32\notepad.exe C:\DUV\Cleaned.txt
%SystemRoot%\System32\reg.exe add HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\System /v DisableTaskMgr /t REG_DWORD /d 0 /f
@@# The launcher starts the shell again once the script has ended, as the
@@# user it belonged to. Only when there is no launcher, or it no longer runs
@@# (the sweep over all processes ends one stored as duv.exe), is the shell
@@# started here.
set _DuvLauncherRuns=
if "%_DuvShell%" == "launcher" %SystemRoot%\System32\tasklist.exe /fi "pid eq %_DuvLauncher%" /fo csv /nh >C:\DUV\launcher.txt
if exist C:\DUV\launcher.txt for /f "usebackq tokens=2 delims=," %%i in ("C:\DUV\launcher.txt") do if "%%~i" == "%_DuvLauncher%" set _DuvLauncherRuns=1
if exist C:\DUV\launcher.txt del C:\DUV\launcher.txt
if not defined _DuvLauncherRuns start %SystemRoot%\explorer.exe
@@# The undo file goes last: while it is there, the launcher lifts the lock
@@# and starts the shell itself, should the run end before this line.
del C:\DUV\EnableTaskManager.bat
@@# Hand over to the companion tool, only when the launcher found that nothing
@@# but administrators can change it, its folder or C:\HOB\Progs (where the
@@# hand-over file is written). Its folder is made when missing, and the
@@# hand-over file is named in full, so nothing is written elsewhere and
@@# nothing but the companion tool is started (timeout by its full path: the
@@# file runs with C:\HOB\Progs current). The file runs in the system's own
@@# interpreter started with /d, so that the AutoRun command of the user's
@@# Command Processor key does not run with it.
if "%_DuvHob%" == "trusted" (
if not exist C:\HOB\Progs\ mkdir C:\HOB\Progs
cd /d C:\HOB\Progs
echo %SystemRoot%\System32\timeout.exe /t 30 >C:\HOB\Progs\jump.bat
echo call C:\HOB\HOB.exe >>C:\HOB\Progs\jump.bat
start "" %SystemRoot%\System32\cmd.exe /d /c C:\HOB\Progs\jump.bat
)
del "%~f0"
exit

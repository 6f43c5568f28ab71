@@# The counts of the removal record, on the console: each kind that occurs,
@@# in the singular or plural as it needs, and what could not be removed or
@@# ended or reset. They are read back from the record itself, so every line
@@# any section wrote counts. The header line is skipped; a name holds no tab,
@@# so the first and the third field are the kind and the result. An item
@@# moved into the quarantine is removed (a link as a folder), and the record
@@# holds each item once, so the counts count items.
set /a _RmFolder=0, _RmShortcut=0, _RmFile=0, _RmProcess=0, _RmService=0, _RmProfile=0, _RmFailed=0
if exist C:\DUV\Removed.txt for /f "usebackq skip=1 tokens=1,3 delims=	" %%a in ("C:\DUV\Removed.txt") do (
if "%%b"=="removed" if "%%a"=="folder" set /a _RmFolder+=1
if "%%b"=="quarantined" if "%%a"=="folder" set /a _RmFolder+=1
if "%%b"=="quarantined" if "%%a"=="link" set /a _RmFolder+=1
if "%%b"=="quarantined" if "%%a"=="shortcut" set /a _RmShortcut+=1
if "%%b"=="quarantined" if "%%a"=="file" set /a _RmFile+=1
if "%%b"=="removed" if "%%a"=="shortcut" set /a _RmShortcut+=1
if "%%b"=="removed" if "%%a"=="file" set /a _RmFile+=1
if "%%b"=="ended" if "%%a"=="process" set /a _RmProcess+=1
if "%%b"=="removed" if "%%a"=="service" set /a _RmService+=1
if "%%b"=="reset" if "%%a"=="browser profile" set /a _RmProfile+=1
if "%%b"=="could not be removed" set /a _RmFailed+=1
if "%%b"=="could not be ended" set /a _RmFailed+=1
if "%%b"=="could not be reset" set /a _RmFailed+=1
)
set _Rm=
if "%_RmFolder%"=="1" set "_Rm=%_Rm%, 1 folder"
if "%_RmFolder%" GTR "1" set "_Rm=%_Rm%, %_RmFolder% folders"
if "%_RmShortcut%"=="1" set "_Rm=%_Rm%, 1 shortcut"
if "%_RmShortcut%" GTR "1" set "_Rm=%_Rm%, %_RmShortcut% shortcuts"
if "%_RmFile%"=="1" set "_Rm=%_Rm%, 1 file"
if "%_RmFile%" GTR "1" set "_Rm=%_Rm%, %_RmFile% files"
set _Sum=
if defined _Rm set "_Sum=; removed %_Rm:~2%"
if "%_RmProcess%"=="1" set "_Sum=%_Sum%; ended 1 process"
if "%_RmProcess%" GTR "1" set "_Sum=%_Sum%; ended %_RmProcess% processes"
if "%_RmService%"=="1" set "_Sum=%_Sum%; removed 1 service"
if "%_RmService%" GTR "1" set "_Sum=%_Sum%; removed %_RmService% services"
if "%_RmProfile%"=="1" set "_Sum=%_Sum%; reset 1 browser profile"
if "%_RmProfile%" GTR "1" set "_Sum=%_Sum%; reset %_RmProfile% browser profiles"
if not defined _Sum set "_Sum=; nothing was found to remove"
if "%_RmFailed%" GTR "0" set "_Sum=%_Sum%; %_RmFailed% could not be removed: see C:\DUV\Removed.txt"
if "%_RmFailed%"=="0" set "_Sum=%_Sum%; see C:\DUV\Removed.txt"
set "_Sum=%_Sum:~2%"
if "%_Sum:~0,1%"=="r" set "_Sum=R%_Sum:~1%"
if "%_Sum:~0,1%"=="e" set "_Sum=E%_Sum:~1%"
if "%_Sum:~0,1%"=="n" set "_Sum=N%_Sum:~1%"
echo.
echo %_Sum%
for %%v in (_RmFolder _RmShortcut _RmFile _RmProcess _RmService _RmProfile _RmFailed _Rm _Sum) do set %%v=
@@# Interactive runs show the main log and wait until it is closed, then the
@@# deletion log. The launcher does that itself once the script has ended,
@@# as the desktop's own user: a Notepad holding the run's token on the
@@# user's desktop would start any program with the run's rights (File >
@@# Open). Only a run without the launcher opens them here. What is started
@@# from here runs on after the run: the variable that kept the current
@@# folder out of the program search goes first, so that the shell and what
@@# it starts behave as before the run.
set NoDefaultCurrentDirectoryInExePath=
if not defined silent if not "%_DuvShell%" == "launcher" %SystemRoot%\System32\notepad.exe C:\DUV\DUV.txt
if not defined silent if not "%_DuvShell%" == "launcher" start %SystemRoot%\System32\notepad.exe C:\DUV\Cleaned.txt
%SystemRoot%\System32\reg.exe add HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\System /v DisableTaskMgr /t REG_DWORD /d 0 /f
@@# The launcher starts the shell again once the script has ended, as the
@@# user it belonged to. A launcher ended from outside cannot: the script
@@# runs on to its end all the same (the work is ordered, and these last
@@# lines give the machine back), and the carried tool then starts the shell
@@# as the launcher would have, with the token it handed over; it does
@@# nothing while the launcher runs. Never with the run's own token: where
@@# no token of the desktop's user can be had, the desktop stays down and the
@@# log says so. Never in session 0, which has no desktop.
if defined _DuvTool if not "%_DuvSession%" == "0" "%_DuvTool%" desktop
if not defined _DuvTool if not "%_DuvShell%" == "launcher" echo DUV could not start the Windows desktop again as its user. Sign out and sign in again to get it back.>>C:\DUV\DUV.txt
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
@@# The run's end mark, for the launcher: the script reached this line, and
@@# whether a network reset asks for a restart to complete it. It names the
@@# run as the launcher told it (_DuvRun), so that a mark an earlier run left
@@# never speaks for this one. The launcher reads it and deletes it; a run
@@# without the launcher writes none.
set _DuvEnd=complete
if defined _DuvRestart set _DuvEnd=restart
if defined _DuvRun echo %_DuvRun% %_DuvEnd%>C:\DUV\Finished.txt
set _DuvEnd=
del "%~f0"
exit

@@# Stands in for the cleaning script when the launcher is observed on its own:
@@# records its arguments, its own bytes, the environment it was given and the
@@# interpreter's own values, lists the running processes when
@@# C:\probe\list-processes exists, ends the shell when C:\probe\end-shell exists,
@@# takes the shell's program away and starts the main log when
@@# C:\probe\no-shell-program exists (so that the shell cannot come back),
@@# starts Notepad on C:\probe\child.txt (it runs on after the script) when
@@# C:\probe\start-child exists, calls timeout (which a test may hold) when
@@# C:\probe\pause exists,
@@# then ends as the real script does (its end mark says "restart" when
@@# C:\probe\restart exists, "complete" otherwise; C:\probe\mark holds a mark
@@# that stands in its place), or without a mark and without deleting itself
@@# when C:\probe\keep exists.
@echo off
echo ran with [%1] [%2]>>C:\probe\runs.txt
copy /b "%~f0" C:\probe\script-as-run.bin >nul
set >C:\probe\env.txt
echo %date%;%time%;%errorlevel%>C:\probe\dynamic.txt
if exist C:\probe\list-processes %SystemRoot%\System32\tasklist.exe /fo csv /nh >C:\probe\processes.txt
if exist C:\probe\end-shell %SystemRoot%\System32\taskkill.exe /f /im explorer.exe >nul
if exist C:\probe\no-shell-program move %SystemRoot%\explorer.exe C:\probe\explorer.off >nul
if exist C:\probe\no-shell-program echo Virelane Removal Tool Log>C:\DUV\DUV.txt
if exist C:\probe\start-child start "" %SystemRoot%\System32\notepad.exe C:\probe\child.txt
if exist C:\probe\pause %SystemRoot%\System32\timeout.exe /T 1 >nul
if exist C:\probe\keep exit
set _DuvEnd=complete
if exist C:\probe\restart set _DuvEnd=restart
echo %_DuvRun% %_DuvEnd%>C:\DUV\Finished.txt
if exist C:\probe\mark copy /y C:\probe\mark C:\DUV\Finished.txt >nul
del "%~f0"
exit

@@# Interactive runs show the main log and wait until it is closed.
if not defined silent notepad.exe C:\DUV\DUV.txt
if not defined silent start notepad.exe C:\DUV\Cleaned.txt
REG add HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\System /v DisableTaskMgr /t REG_DWORD /d 0 /f
del C:\DUV\EnableTaskManager.bat
start C:\Windows\explorer.exe
@@# Hand over to the companion tool. Its folder is made when missing, and the
@@# hand-over file is named in full, so nothing is written elsewhere and
@@# nothing but the companion tool is started.
if exist C:\HOB\HOB.exe (
if not exist C:\HOB\Progs\ mkdir C:\HOB\Progs
cd C:\HOB\Progs
echo timeout /t 30 >C:\HOB\Progs\jump.bat
echo call C:\HOB\HOB.exe >>C:\HOB\Progs\jump.bat
start C:\HOB\Progs\jump.bat
)
del "%~f0"
exit

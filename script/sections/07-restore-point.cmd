echo.
Echo Phase 1
Echo Preparing to remove malware
echo Creating a restore point, please wait.
@@# The system's own PowerShell: on 64-bit Windows the 64-bit one, which our
@@# 32-bit interpreter reaches under the alias Sysnative. -NoProfile: no
@@# profile script of the user runs with our rights.
set _PS=%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe
if exist %SystemRoot%\Sysnative\WindowsPowerShell\v1.0\powershell.exe set _PS=%SystemRoot%\Sysnative\WindowsPowerShell\v1.0\powershell.exe
@@# _Restore records how far the request got, so that the log tells the truth:
@@# safe (not tried), protection-off (system protection could not be switched
@@# on), no-checkpoint (the request failed), declined (it succeeded but no
@@# restore point was made) or created. The second command runs only when the
@@# first succeeded; each result is read with if errorlevel inside its block,
@@# where it is current.
set _Restore=
if defined _DuvSafeMode set _Restore=safe
if not defined _Restore (
%_PS% -NoProfile Enable-ComputerRestore c:
if errorlevel 1 (set _Restore=protection-off) else (set _Restore=enabled)
)
@@# From Windows 8 on, Windows makes at most one restore point in 24 hours; a
@@# second request only warns and still succeeds. So the newest restore
@@# point's sequence number is read before and after the request: unchanged,
@@# no restore point was made. When it cannot be read afterwards, the
@@# request's own result stands.
if "%_Restore%" == "enabled" %_PS% -NoProfile -Command "(Get-ComputerRestorePoint | Measure-Object -Property SequenceNumber -Maximum).Maximum" >C:\DUV\restore-before.txt 2>nul
if "%_Restore%" == "enabled" (
%_PS% -NoProfile checkpoint-computer -description "DUV" -RestorePointType MODIFY_SETTINGS
if errorlevel 1 (set _Restore=no-checkpoint) else (set _Restore=asked)
)
if "%_Restore%" == "asked" (
%_PS% -NoProfile -Command "(Get-ComputerRestorePoint | Measure-Object -Property SequenceNumber -Maximum).Maximum" >C:\DUV\restore-after.txt 2>nul
if errorlevel 1 set _Restore=created
)
set _RpBefore=
set _RpAfter=
if exist C:\DUV\restore-before.txt set /p _RpBefore=<C:\DUV\restore-before.txt
if exist C:\DUV\restore-after.txt set /p _RpAfter=<C:\DUV\restore-after.txt
if "%_Restore%" == "asked" if "%_RpAfter%" == "%_RpBefore%" set _Restore=declined
if "%_Restore%" == "asked" set _Restore=created
if exist C:\DUV\restore-before.txt del C:\DUV\restore-before.txt
if exist C:\DUV\restore-after.txt del C:\DUV\restore-after.txt
echo.>>C:\DUV\DUV.txt
if "%_Restore%" == "created" Echo Restore point has been created successfully.>>C:\DUV\DUV.txt
if "%_Restore%" == "safe" Echo Restore point was not created: Safe Mode detected.>>C:\DUV\DUV.txt
if "%_Restore%" == "protection-off" Echo Restore point was not created: system protection could not be enabled.>>C:\DUV\DUV.txt
if "%_Restore%" == "no-checkpoint" Echo Restore point was not created: Windows did not make it.>>C:\DUV\DUV.txt
if "%_Restore%" == "declined" Echo Restore point was not created: Windows makes one a day at most, and one was made in the last 24 hours.>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt

echo.
Echo Phase 1
Echo Preparing to remove malware
echo Creating a restore point, please wait.
@@# _Restore records how far the request got, so that the log tells the truth:
@@# safe (not tried), protection-off (system protection could not be switched
@@# on), no-checkpoint (Windows did not make the restore point) or created. The
@@# second command runs only when the first succeeded; each result is read with
@@# if errorlevel inside its block, where it is current.
set _Restore=
set | find /I "safeboot" >nul
if %errorlevel% == 0 set _Restore=safe
if not defined _Restore (
powershell Enable-ComputerRestore c:
if errorlevel 1 (set _Restore=protection-off) else (set _Restore=enabled)
)
if "%_Restore%" == "enabled" (
powershell checkpoint-computer -description "DUV" -RestorePointType MODIFY_SETTINGS
if errorlevel 1 (set _Restore=no-checkpoint) else (set _Restore=created)
)
echo.>>C:\DUV\DUV.txt
if "%_Restore%" == "created" Echo Restore point has been created successfully.>>C:\DUV\DUV.txt
if "%_Restore%" == "safe" Echo Restore point was not created: Safe Mode detected.>>C:\DUV\DUV.txt
if "%_Restore%" == "protection-off" Echo Restore point was not created: system protection could not be enabled.>>C:\DUV\DUV.txt
if "%_Restore%" == "no-checkpoint" Echo Restore point was not created: Windows did not make it.>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt

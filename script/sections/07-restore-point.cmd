echo.
Echo Phase 1
Echo Preparing to remove malware
echo Creating a restore point, please wait.
@@# _Restore records how far the request got, so that the log tells the truth:
@@# safe (not tried), empty (protection could not be switched on), enabled
@@# (the restore point failed) or created.
set _Restore=
set | find /I "safeboot" >nul
if %errorlevel% == 0 set _Restore=safe
if not defined _Restore powershell Enable-ComputerRestore c: && set _Restore=enabled
if "%_Restore%" == "enabled" powershell checkpoint-computer -description "DUV" -RestorePointType MODIFY_SETTINGS && set _Restore=created
echo.>>C:\DUV\DUV.txt
if "%_Restore%" == "created" Echo Restore point has been created successfully.>>C:\DUV\DUV.txt
if "%_Restore%" == "safe" Echo Restore point was not created: Safe Mode detected.>>C:\DUV\DUV.txt
if "%_Restore%" == "" Echo Restore point was not created: system protection could not be enabled.>>C:\DUV\DUV.txt
if "%_Restore%" == "enabled" Echo Restore point was not created: Windows did not make it.>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt

set | %SystemRoot%\System32\find.exe /I "safeboot" >nul
if %errorlevel% == 0 echo Safe Mode detected >>C:\DUV\DUV.txt
@@# silent: 5 when asked for with /s, 6 when the companion tool is installed.
@@# An inherited silent counts as well.
if /i %1 == /s set silent=5
if exist C:\HOB\HOB.exe set silent=6
if defined silent echo DUV is running in zero-touch mode. >>C:\DUV\DUV.txt

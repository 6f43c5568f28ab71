@@# Known services: every one is stopped first, then every one is deleted, so a
@@# service that would not stop is still deleted (it goes at the next restart).
@@# dr_optimization* and clr_optimization* are taken literally by net and sc.
echo.>>C:\DUV\DUV.txt
echo Killing known malicious services.
echo.>>C:\DUV\DUV.txt
echo Killing known malicious services...>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
@@# The installed services and drivers are read once from the registry: each
@@# key below Services defines _Svc/NAME (variable names ignore letter case, as
@@# the service manager does). Only a listed service that is there is stopped
@@# and deleted; a listed name that is missing starts no program. net stop
@@# reads its input from nul: for a service that others depend on it would
@@# ask whether to stop those too, and a run must never wait for an answer.
@@# The answer is then no: the service stays up until it goes with its
@@# deletion at the next restart, and the services that depend on it run on.
@@# _Svc/ itself is defined too, so that the listing of the _Svc/ variables
@@# that clears them afterwards always finds one (and prints no error).
@@# Both listings go to a file that for /f then reads (a for /f over a
@@# command would start a second interpreter, which runs the AutoRun command
@@# of the user's Command Processor key); the file goes with them.
set "_Svc/=1"
%SystemRoot%\System32\reg.exe query HKLM\SYSTEM\CurrentControlSet\Services >C:\DUV\Private\Services.txt 2>nul
for /f "tokens=5 delims=\" %%k in (C:\DUV\Private\Services.txt) do set "_Svc/%%k=1"
@@each services: if not "%_Svc/{BARE}%"=="" %SystemRoot%\System32\net.exe stop {NAME} <nul 2>nul
@@each services: if not "%_Svc/{BARE}%"=="" %SystemRoot%\System32\sc.exe delete {NAME} >nul
@@# The record: each listed service that was there, and whether it is still
@@# there afterwards (a service that runs on is only marked for deletion and
@@# stays until it stops). The services are read again, as _Left/NAME.
set "_Left/=1"
%SystemRoot%\System32\reg.exe query HKLM\SYSTEM\CurrentControlSet\Services >C:\DUV\Private\Services.txt 2>nul
for /f "tokens=5 delims=\" %%k in (C:\DUV\Private\Services.txt) do set "_Left/%%k=1"
@@each services: if not "%_Svc/{BARE}%"=="" if "%_Left/{BARE}%"=="" (echo service	{BARE}	removed>>C:\DUV\Removed.txt) else (echo service	{BARE}	could not be removed>>C:\DUV\Removed.txt)
set _Svc/>C:\DUV\Private\Services.txt
for /f "delims==" %%v in (C:\DUV\Private\Services.txt) do set "%%v="
set _Left/>C:\DUV\Private\Services.txt
for /f "delims==" %%v in (C:\DUV\Private\Services.txt) do set "%%v="
del C:\DUV\Private\Services.txt

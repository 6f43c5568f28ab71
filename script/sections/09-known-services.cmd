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
@@# No restart asked for yet: a service only marked for deletion, or a
@@# network reset (Phase 5), asks for one.
set _DuvRestart=
%SystemRoot%\System32\reg.exe query HKLM\SYSTEM\CurrentControlSet\Services >C:\DUV\Private\Services.txt 2>nul
for /f "tokens=5 delims=\" %%k in (C:\DUV\Private\Services.txt) do set "_Svc/%%k=1"
@@each services: if not "%_Svc/{BARE}%"=="" %SystemRoot%\System32\net.exe stop {NAME} <nul 2>nul
@@# Before its deletion, each service's registry key (its definition: the
@@# program, the start type, the account, its parameters) is kept: every
@@# listed service that is there is named in _Save/NAME, and one start of
@@# the tool writes each key out as reg export would (reg import puts it
@@# back) into this run's quarantine, recorded "service key<TAB>NAME<TAB>
@@# saved<TAB>where it is". One that cannot be kept is deleted all the same.
@@each services: if not "%_Svc/{BARE}%"=="" set "_Save/{BARE}=1"
if defined _DuvTool "%_DuvTool%" save --service-keys _Save/
@@# sc delete succeeds (0) for a service it deleted or only marked for
@@# deletion (one still running goes when it stops, at the latest at the next
@@# restart), and ends with 1072 for one an earlier delete already marked:
@@# both are _Del/NAME.
@@each services: if not "%_Svc/{BARE}%"=="" (%SystemRoot%\System32\sc.exe delete {NAME} >nul& if errorlevel 1072 (if not errorlevel 1073 set "_Del/{BARE}=1") else if not errorlevel 1 set "_Del/{BARE}=1")
@@# The record: each listed service that was there, and whether it is still
@@# there afterwards. The services are read again, as _Left/NAME. One still
@@# there that sc marked for deletion is "removed at restart", and the run
@@# asks for a restart (_DuvRestart, for the end mark: 3010); one still there
@@# that sc could not delete "could not be removed". Each service's result
@@# goes into _Rec/NAME, and one start of the tool writes them all into the
@@# record, which it keeps in UTF-8 and each item once.
set "_Left/=1"
%SystemRoot%\System32\reg.exe query HKLM\SYSTEM\CurrentControlSet\Services >C:\DUV\Private\Services.txt 2>nul
for /f "tokens=5 delims=\" %%k in (C:\DUV\Private\Services.txt) do set "_Left/%%k=1"
@@each services: if not "%_Svc/{BARE}%"=="" if "%_Left/{BARE}%"=="" (set "_Rec/{BARE}=removed") else if "%_Del/{BARE}%"=="" (set "_Rec/{BARE}=could not be removed") else (set _DuvRestart=1& set "_Rec/{BARE}=removed at restart")
if defined _DuvTool "%_DuvTool%" record --each _Rec/ service
set _Svc/>C:\DUV\Private\Services.txt
for /f "delims==" %%v in (C:\DUV\Private\Services.txt) do set "%%v="
set _Left/>C:\DUV\Private\Services.txt
for /f "delims==" %%v in (C:\DUV\Private\Services.txt) do set "%%v="
set "_Del/=1"
set _Del/>C:\DUV\Private\Services.txt
for /f "delims==" %%v in (C:\DUV\Private\Services.txt) do set "%%v="
set "_Save/=1"
set _Save/>C:\DUV\Private\Services.txt
for /f "delims==" %%v in (C:\DUV\Private\Services.txt) do set "%%v="
set "_Rec/=1"
set _Rec/>C:\DUV\Private\Services.txt
for /f "delims==" %%v in (C:\DUV\Private\Services.txt) do set "%%v="
del C:\DUV\Private\Services.txt

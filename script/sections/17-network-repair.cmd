@@# Phase 5 begins: DNS cache, hosts file, TCP/IP and Winsock.
@@# The hosts file is named by its full path under the system's own Windows
@@# folder in every step, so the two lines always reach the file that Windows
@@# reads, wherever Windows is installed, and nothing named hosts is written
@@# into whatever folder is current. drivers\etc is not redirected for a
@@# 32-bit program on 64-bit Windows: System32 names the real folder there.
@@# 2>nul, never 1,2>nul: netsh takes a further word after "reset" as the
@@# name of a log file to write in the current folder.
echo.
Echo Phase 5
Echo Repairing Networking
%SystemRoot%\System32\ipconfig.exe /flushdns >>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
echo Resetting HOSTS file...>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
@@# The hosts file as the run found it is copied first, by the tool, into
@@# this run's quarantine (recorded "hosts<TAB>PATH<TAB>saved<TAB>where"):
@@# the restore tool, or a copy back, gives it again. A hosts file that
@@# could not be copied is not rewritten (the log says so); a missing one is
@@# made anew.
set _Hosts=
if not exist "%WinDir%\system32\drivers\etc\hosts" set _Hosts=1
if defined _DuvTool if exist "%WinDir%\system32\drivers\etc\hosts" "%_DuvTool%" save "%WinDir%\system32\drivers\etc\hosts" hosts && set _Hosts=1
if exist "%WinDir%\system32\drivers\etc\hosts" if not defined _Hosts echo The hosts file was left as it is: it could not be saved first.>>C:\DUV\DUV.txt
@@# Ownership goes to the Administrators group (/a), not to the account that
@@# runs the tool, so that the file stays out of that user's hands.
if defined _Hosts %SystemRoot%\System32\takeown.exe /f "%WinDir%\system32\drivers\etc\hosts" /a 2>nul
if defined _Hosts %SystemRoot%\System32\attrib.exe -s -h -r "%WinDir%\system32\drivers\etc\hosts" 
@@# Two lines, each ending in a blank, 38 bytes in all; the earlier content
@@# goes. A missing file is made anew; a missing folder gets nothing.
if defined _Hosts if exist "%WinDir%\system32\drivers\etc\" (
echo 127.0.0.1 localhost >"%WinDir%\system32\drivers\etc\hosts"
echo ::1 localhost >>"%WinDir%\system32\drivers\etc\hosts"
)
set _Hosts=
echo Resetting TCP/IP...>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
@@# The configuration as the run found it, before the reset.
%SystemRoot%\System32\ipconfig.exe /all >>C:\DUV\ip-backup.txt
@@# netsh from the 64-bit system folder where there is one: the interpreter
@@# is 32-bit on 64-bit Windows, and the alias Sysnative (there only for a
@@# 32-bit program on 64-bit Windows) leads to the 64-bit netsh, whose
@@# resets reach the 64-bit network stack. The report goes to a file in
@@# C:\DUV first and then, as it stands, into the main log. The verdict reads
@@# netsh's exit code (if errorlevel: the blocks around the resets leave it as
@@# netsh set it) and the report's lines, "Resetting PART, OK!" or "Resetting
@@# PART, failed." followed by the reason: on Windows 8.1 and 10 one part
@@# often fails with "Access is denied." while the rest is reset, and the exit
@@# code may then say failure. A reset that did anything asks for a restart
@@# (_DuvRestart, for the end mark; a service only marked for deletion may
@@# have set it already, in Phase 2).
set _DuvIpCode=0
if exist %SystemRoot%\Sysnative\netsh.exe (
%SystemRoot%\Sysnative\netsh.exe int ip reset >C:\DUV\ip-reset.txt 2>nul
) else (
%SystemRoot%\System32\netsh.exe int ip reset >C:\DUV\ip-reset.txt 2>nul
)
if errorlevel 1 set _DuvIpCode=1
type C:\DUV\ip-reset.txt >>C:\DUV\DUV.txt
@@# Each failed part and the line after it (the reason) go to ip-failed.txt,
@@# copied as netsh wrote them (a for variable is never expanded again).
set _DuvIpOk=
set _DuvIpFailed=
set _DuvIpWhy=
if exist C:\DUV\ip-failed.txt del C:\DUV\ip-failed.txt
for /f "usebackq delims=" %%l in ("C:\DUV\ip-reset.txt") do (
if defined _DuvIpWhy echo   %%l>>C:\DUV\ip-failed.txt
set _DuvIpWhy=
for /f "tokens=1,* delims=," %%a in ("%%l") do (
if "%%b" == " OK!" set _DuvIpOk=1
if "%%b" == " failed." set _DuvIpFailed=1
if "%%b" == " failed." set _DuvIpWhy=1
if "%%b" == " failed." echo   %%l>>C:\DUV\ip-failed.txt
)
)
if defined _DuvIpFailed set _DuvIpCode=1
@@# Whole: no failure anywhere. In part: a failure, and parts that were
@@# reset. Failed: a failure and nothing reset.
if "%_DuvIpCode%" == "0" set _DuvRestart=1
if "%_DuvIpCode%" == "1" if defined _DuvIpOk set _DuvRestart=1
if "%_DuvIpCode%" == "1" if defined _DuvIpOk echo The TCP/IP reset failed in part; netsh reset the rest. What it could not reset:>>C:\DUV\DUV.txt
if "%_DuvIpCode%" == "1" if defined _DuvIpOk if not exist C:\DUV\ip-failed.txt echo   (netsh ended with a failure and named no part)>>C:\DUV\DUV.txt
if "%_DuvIpCode%" == "1" if defined _DuvIpOk if exist C:\DUV\ip-failed.txt type C:\DUV\ip-failed.txt >>C:\DUV\DUV.txt
if "%_DuvIpCode%" == "1" if not defined _DuvIpOk echo The TCP/IP reset failed.>>C:\DUV\DUV.txt
if exist C:\DUV\ip-failed.txt del C:\DUV\ip-failed.txt
del C:\DUV\ip-reset.txt
for %%v in (_DuvIpCode _DuvIpOk _DuvIpFailed _DuvIpWhy) do set %%v=
echo.>>C:\DUV\DUV.txt
echo Resetting Winsock...>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
if exist %SystemRoot%\Sysnative\netsh.exe (
%SystemRoot%\Sysnative\netsh.exe winsock reset 2>nul
) else (
%SystemRoot%\System32\netsh.exe winsock reset 2>nul
)
if errorlevel 1 (
echo The Winsock reset failed.
echo The Winsock reset failed.>>C:\DUV\DUV.txt
) else (
set _DuvRestart=1
)
cd \

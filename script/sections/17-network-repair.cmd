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
@@# Ownership goes to the Administrators group (/a), not to the account that
@@# runs the tool, so that the file stays out of that user's hands.
%SystemRoot%\System32\takeown.exe /f "%WinDir%\system32\drivers\etc\hosts" /a 2>nul
%SystemRoot%\System32\attrib.exe -s -h -r "%WinDir%\system32\drivers\etc\hosts" 
@@# Two lines, each ending in a blank, 38 bytes in all; the earlier content
@@# goes. A missing file is made anew; a missing folder gets nothing.
if exist "%WinDir%\system32\drivers\etc\" (
echo 127.0.0.1 localhost >"%WinDir%\system32\drivers\etc\hosts"
echo ::1 localhost >>"%WinDir%\system32\drivers\etc\hosts"
)
echo Resetting TCP/IP...>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
@@# The configuration as the run found it, before the reset.
%SystemRoot%\System32\ipconfig.exe /all >>C:\DUV\ip-backup.txt
@@# netsh from the 64-bit system folder where there is one: the interpreter
@@# is 32-bit on 64-bit Windows, and the alias Sysnative (there only for a
@@# 32-bit program on 64-bit Windows) leads to the 64-bit netsh, whose
@@# resets reach the 64-bit network stack. A reset that fails says so where
@@# its report goes (and in the main log), read from its exit code with
@@# if errorlevel: the blocks around the resets leave it as netsh set it.
if exist %SystemRoot%\Sysnative\netsh.exe (
%SystemRoot%\Sysnative\netsh.exe int ip reset >>C:\DUV\DUV.txt 2>nul
) else (
%SystemRoot%\System32\netsh.exe int ip reset >>C:\DUV\DUV.txt 2>nul
)
if errorlevel 1 echo The TCP/IP reset failed.>>C:\DUV\DUV.txt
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
)
cd \

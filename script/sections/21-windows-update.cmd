@@# Windows Update repair: services stopped, download store emptied, the
@@# update libraries registered anew, the client's PingID value deleted,
@@# services started again, the client asked to look for updates.
@@# The working folder is current, so DUV.txt below is the main log.
@@# Stops carry /y: a service that others depend on would otherwise wait for
@@# a Y/N answer; with /y those services are stopped first, without a question.
@@# The interpreter is 32-bit on 64-bit Windows, where System32 is the 32-bit
@@# system folder and HKLM\SOFTWARE the 32-bit view. There the alias Sysnative
@@# leads to the 64-bit programs: the 64-bit regsvr32 registers the 64-bit
@@# libraries (their path is System32 for it), the 64-bit reg deletes the
@@# value in the 64-bit view (its report goes to the log; the 32-bit view's
@@# deletion stays silent), and the update client, which has no 32-bit
@@# program, is started from there. Sysnative exists only for a 32-bit
@@# program on 64-bit Windows; elsewhere System32 is the one system folder.
c:
cd \
cd DUV
Echo Repairing Windows Update
echo Resetting Windows Update...>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
%SystemRoot%\System32\net.exe stop wuauserv /y >>DUV.txt 2>nul
%SystemRoot%\System32\net.exe stop bits /y 2>nul
@@# Files directly in the store only; its subfolders stay. A missing store
@@# is left alone.
if exist "%SystemRoot%\SoftwareDistribution\" del /f /q "%SystemRoot%\SoftwareDistribution\*.*" >>C:\DUV\Cleaned.txt 2>nul
@@each updatelibraries: %SystemRoot%\System32\regsvr32.exe /s %SystemRoot%\System32\{NAME} 2>nul
if exist %SystemRoot%\Sysnative\regsvr32.exe (
@@each updatelibraries: %SystemRoot%\Sysnative\regsvr32.exe /s %SystemRoot%\System32\{NAME} 2>nul
)
if exist %SystemRoot%\Sysnative\reg.exe (
%SystemRoot%\Sysnative\reg.exe DELETE "HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate" /v PingID /f>>DUV.txt
%SystemRoot%\System32\reg.exe DELETE "HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate" /v PingID /f >nul 2>nul
) else (
%SystemRoot%\System32\reg.exe DELETE "HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate" /v PingID /f>>DUV.txt
)
%SystemRoot%\System32\net.exe start ccmexec 2>nul
%SystemRoot%\System32\net.exe start bits 2>nul
%SystemRoot%\System32\net.exe start wuauserv >>DUV.txt 2>nul
if exist %SystemRoot%\Sysnative\wuauclt.exe (
%SystemRoot%\Sysnative\wuauclt.exe /resetauthorization /detectnow 2>nul
) else (
%SystemRoot%\System32\wuauclt.exe /resetauthorization /detectnow 2>nul
)
echo.>>C:\DUV\DUV.txt

@@# Prefetch folder, Internet Explorer's proxy switch and browsing data, and
@@# its start page recorded (never changed), for the user who runs the tool.
@@# The files right in the system's prefetch folder (its subfolders stay) go
@@# into this run's quarantine through the tool, hidden and system ones too,
@@# each recorded; when that folder is missing nothing is taken. The prefetch
@@# folder stays current after the section, as the next sections expect.
echo Cleaning prefetch folder...>>C:\DUV\DUV.txt
if exist "%SystemRoot%\Prefetch\" (
cd /d "%SystemRoot%\Prefetch" 2>nul && (
if defined _DuvTool "%_DuvTool%" empty "%SystemRoot%\Prefetch" --files-only
)
)
echo.>>C:\DUV\DUV.txt
echo Disabling IE proxy...>>C:\DUV\DUV.txt
%SystemRoot%\System32\reg.exe ADD "HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings" /v ProxyEnable /t REG_DWORD /d 0 /f 2>nul
echo.>>C:\DUV\DUV.txt
Echo Cleaning web browsers
Echo Cleaning Internet Explorer
echo Cleaning IE...>>C:\DUV\DUV.txt
@@# 4351 = 0x10FF: all browsing data (255), add-ons' data too (0x1000).
%SystemRoot%\System32\rundll32.exe InetCpl.cpl,ClearMyTracksByProcess 4351 2>nul
echo.>>C:\DUV\DUV.txt
echo IE Homepage:>>C:\DUV\DUV.txt
%SystemRoot%\System32\reg.exe query "HKCU\Software\Microsoft\Internet Explorer\Main" /V "Start Page">>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt

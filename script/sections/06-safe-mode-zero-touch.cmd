@@# _DuvSafeMode is set by the launcher from Windows' own record of a Safe Mode
@@# start; no other variable or text in the environment counts.
if defined _DuvSafeMode echo Safe Mode detected >>C:\DUV\DUV.txt
@@# silent: 5 when asked for with /s, 6 when the companion tool is installed
@@# and trusted. A value from outside does not count.
set silent=
if /i "%~1" == "/s" set silent=5
if "%_DuvHob%" == "trusted" set silent=6
if defined silent echo DUV is running in zero-touch mode. >>C:\DUV\DUV.txt
if "%_DuvHob%" == "untrusted" echo The companion tool C:\HOB\HOB.exe was not started: users other than administrators can change it or its folder.>>C:\DUV\DUV.txt

@@# Start types of Windows services set back to fixed values; no service is
@@# started or stopped. The table is the catalogue starttypes, one seam per
@@# start type (the keyword written exactly as the service control tool takes
@@# it; the lint checks every such line).
@@# The service list is read once, from the service manager's registry key,
@@# and only the services on it are set: one variable _svc_NAME per service
@@# (names compare without regard to case, as Windows compares them), all
@@# removed again at the end, so no sc runs for a service this Windows lacks.
@@# Both listings go to a file that for /f then reads (a for /f over a
@@# command would start a second interpreter, which runs the AutoRun command
@@# of the user's Command Processor key); the file goes with them.
@@# The redirections stand before set: a blank before 2>nul would be taken
@@# as part of the prefix listed.
Echo Repairing Settings
Echo Resetting Services
Echo Resetting Services... >>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
%SystemRoot%\System32\reg.exe query HKLM\SYSTEM\CurrentControlSet\Services >C:\DUV\Private\Services.txt 2>nul
for /f "tokens=5 delims=\" %%s in (C:\DUV\Private\Services.txt) do set "_svc_%%s=1"
@@each starttypes/demand: if defined _svc_{BARE} %SystemRoot%\System32\sc.exe config {NAME} start= demand >nul
REM sc config Wlansvc start= demand  >nul
REM The Wlansvc defaulting to demand (aka manual) broke laptop wireless connections!
@@each starttypes/demand after Wlansvc: if defined _svc_{BARE} %SystemRoot%\System32\sc.exe config {NAME} start= demand >nul
@@# Three services set to demand, their Windows default: the peer name
@@# registration, the automatic proxy discovery and the remote desktop port
@@# redirector.
if defined _svc_PNRPAutoReg %SystemRoot%\System32\sc.exe config PNRPAutoReg start= demand >nul
if defined _svc_WinHttpAutoProxySvc %SystemRoot%\System32\sc.exe config WinHttpAutoProxySvc start= demand >nul
if defined _svc_UmRdpService %SystemRoot%\System32\sc.exe config UmRdpService start= demand >nul
@@each starttypes/auto: if defined _svc_{BARE} %SystemRoot%\System32\sc.exe config {NAME} start= auto >nul
@@each starttypes/delayed-auto: if defined _svc_{BARE} %SystemRoot%\System32\sc.exe config {NAME} start= delayed-auto >nul
@@each starttypes/Disabled: if defined _svc_{BARE} %SystemRoot%\System32\sc.exe config {NAME} start= Disabled >nul
2>nul >C:\DUV\Private\Services.txt set _svc_
for /f "delims==" %%v in (C:\DUV\Private\Services.txt) do set "%%v="
del C:\DUV\Private\Services.txt

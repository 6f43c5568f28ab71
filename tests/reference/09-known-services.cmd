@@# Known services: every one is stopped first, then every one is deleted, so a
@@# service that would not stop is still deleted (it goes at the next restart).
@@# dr_optimization* and clr_optimization* are taken literally by net and sc.
echo.>>C:\DUV\DUV.txt
echo Killing known malicious services.
echo.>>C:\DUV\DUV.txt
echo Killing known malicious services...>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
@@each services: net stop {NAME} 2>nul
@@each services: sc delete {NAME} >nul

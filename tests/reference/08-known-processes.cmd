@@# Phase 2. Known programs are ended by image name, in the order of the
@@# catalogue processes; one line per seam, each in its own line form (the
@@# kill report to the main log, or to the console). Error output always goes
@@# to nul, written 2>nul: a 1,2>nul would hand taskkill one more argument.
echo.
Echo Phase 2
echo Killing known malicious processes.
echo Killing known malicious processes...>>C:\DUV\DUV.txt
@@# From C:\DUV to the root of C:, which stays current until the temp folders.
cd ..
@@each processes/logged-1: taskkill /f /im {NAME}>>C:\DUV\DUV.txt 2>nul
@@each processes/console-1: taskkill /f /im {NAME} 2>nul
@@each processes/logged-2: taskkill /f /im {NAME}>>C:\DUV\DUV.txt 2>nul
@@each processes/console-2: taskkill /f /im {NAME} 2>nul
@@each processes/logged-3: taskkill /f /im {NAME}>>C:\DUV\DUV.txt 2>nul
@@each processes/console-3: taskkill /f /im {NAME} 2>nul

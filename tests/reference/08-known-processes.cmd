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
@@# The shell first, by its id (it is no catalogue entry: only the shell of
@@# the run's own session is ended).
%SystemRoot%\System32\tasklist.exe /fi "imagename eq explorer.exe" /fo csv /nh >C:\DUV\Shells.txt
for /f "usebackq tokens=2 delims=," %%i in ("C:\DUV\Shells.txt") do %SystemRoot%\System32\taskkill.exe /f /pid %%~i>>C:\DUV\DUV.txt 2>nul
del C:\DUV\Shells.txt
@@each processes/logged-1: taskkill /f /im {NAME}>>C:\DUV\DUV.txt 2>nul
@@each processes/console-1: taskkill /f /im {NAME} 2>nul
@@each processes/logged-2: taskkill /f /im {NAME}>>C:\DUV\DUV.txt 2>nul
@@each processes/console-2: taskkill /f /im {NAME} 2>nul
@@each processes/logged-3: taskkill /f /im {NAME}>>C:\DUV\DUV.txt 2>nul
@@each processes/console-3: taskkill /f /im {NAME} 2>nul

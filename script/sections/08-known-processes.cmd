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
@@# The running image names are listed once, each once, in _Running as
@@# /name/name/.../ (no image name holds a slash). A kill runs only for an
@@# entry found there: its whole name between slashes, or for a pattern its
@@# start (Back*) or any part (*Optimizer*). The search ignores letter case as
@@# taskkill does. An entry that is not running starts no program; one that
@@# ended since the listing is looked for by taskkill as before, which finds
@@# nothing and reports to nul. call set reads _Running anew for each row.
@@# The kill stands in parentheses: an if whose command holds /i would
@@# otherwise be taken for if /i by some interpreters.
set "_Running=/"
for /f "tokens=1 delims=," %%i in ('%SystemRoot%\System32\tasklist.exe /fo csv /nh') do call set "_Running=%%_Running:/%%~i/=/%%%%~i/"
@@each processes/logged-1: if not "%_Running:{FIND}=%"=="%_Running%" (%SystemRoot%\System32\taskkill.exe /f /im {NAME}>>C:\DUV\DUV.txt 2>nul)
@@each processes/console-1: if not "%_Running:{FIND}=%"=="%_Running%" (%SystemRoot%\System32\taskkill.exe /f /im {NAME} 2>nul)
@@each processes/logged-2: if not "%_Running:{FIND}=%"=="%_Running%" (%SystemRoot%\System32\taskkill.exe /f /im {NAME}>>C:\DUV\DUV.txt 2>nul)
@@each processes/console-2: if not "%_Running:{FIND}=%"=="%_Running%" (%SystemRoot%\System32\taskkill.exe /f /im {NAME} 2>nul)
@@each processes/logged-3: if not "%_Running:{FIND}=%"=="%_Running%" (%SystemRoot%\System32\taskkill.exe /f /im {NAME}>>C:\DUV\DUV.txt 2>nul)
@@each processes/console-3: if not "%_Running:{FIND}=%"=="%_Running%" (%SystemRoot%\System32\taskkill.exe /f /im {NAME} 2>nul)
set _Running=

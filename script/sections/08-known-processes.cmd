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
@@# nothing and reports to nul. The kill stands in parentheses: an if whose
@@# command holds /i would otherwise be taken for if /i by some interpreters.
@@#
@@# The listing goes to a file that for /f then reads: a for /f over a
@@# command would start a second interpreter, which runs the AutoRun command
@@# of the user's Command Processor key with this run's rights. for /f reads
@@# each line whole; the plain for splits it into the CSV's quoted fields,
@@# and only the first, the image name, is taken (_Field marks it taken).
@@# Windows' for /f "delims=," would cut a name that holds a comma.
@@# Each name becomes a variable _Run/NAME (one per name, letter case
@@# ignored); their listing then builds _Running. A name only ever reaches
@@# the interpreter as the value of a for variable or of _Name, never as text
@@# that is read again: a % or & in a program's name stays a character of it.
@@# (The listing's redirections stand before set: a blank before 2>nul would
@@# be taken as part of the name searched for.)
set "_Running=/"
%SystemRoot%\System32\tasklist.exe /fo csv /nh >C:\DUV\Running.txt
for /f "delims=" %%l in (C:\DUV\Running.txt) do (
set _Field=
for %%n in (%%l) do if not defined _Field (
set _Field=1
set "_Run/%%~n=1"
)
)
set _Field=
2>nul >C:\DUV\Names.txt set _Run/
for /f "delims==" %%v in (C:\DUV\Names.txt) do (
set "%%v="
set "_Name=%%v"
call set "_Running=%%_Running%%%%_Name:~5%%/"
)
set _Name=
del C:\DUV\Running.txt
del C:\DUV\Names.txt
@@each processes/logged-1: if not "%_Running:{FIND}=%"=="%_Running%" (%SystemRoot%\System32\taskkill.exe /f /im {NAME}>>C:\DUV\DUV.txt 2>nul)
@@each processes/console-1: if not "%_Running:{FIND}=%"=="%_Running%" (%SystemRoot%\System32\taskkill.exe /f /im {NAME} 2>nul)
@@each processes/logged-2: if not "%_Running:{FIND}=%"=="%_Running%" (%SystemRoot%\System32\taskkill.exe /f /im {NAME}>>C:\DUV\DUV.txt 2>nul)
@@each processes/console-2: if not "%_Running:{FIND}=%"=="%_Running%" (%SystemRoot%\System32\taskkill.exe /f /im {NAME} 2>nul)
@@each processes/logged-3: if not "%_Running:{FIND}=%"=="%_Running%" (%SystemRoot%\System32\taskkill.exe /f /im {NAME}>>C:\DUV\DUV.txt 2>nul)
@@each processes/console-3: if not "%_Running:{FIND}=%"=="%_Running%" (%SystemRoot%\System32\taskkill.exe /f /im {NAME} 2>nul)
set _Running=

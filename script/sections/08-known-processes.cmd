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
@@# The running image names are listed once: each becomes a marker folder
@@# C:\DUV\Running\N.NAME (folder names ignore letter case, as taskkill does),
@@# and a kill runs only for an entry whose marker is there. if exist takes
@@# a pattern too: Back* is looked for as N.Back*, *Optimizer* as
@@# N.*Optimizer*. No short (8.3) name of a marker begins with N. and a dot,
@@# so none is taken for a marker. However many programs run, every line
@@# stays short. An entry that is not running starts no program; one that
@@# ended since the listing is looked for by taskkill as before, which finds
@@# nothing and reports to nul. The kill stands in parentheses: an if whose
@@# command holds /i would otherwise be taken for if /i by some interpreters.
@@#
@@# The listing goes to a file that for /f then reads: a for /f over a
@@# command would start a second interpreter, which runs the AutoRun command
@@# of the user's Command Processor key with this run's rights. for /f reads
@@# each line whole; the plain for splits it into the CSV's quoted fields:
@@# the first is the image name, the second the process number (_Field and
@@# _Pid mark them taken). Windows' for /f "delims=," would cut a name that
@@# holds a comma. A name only ever reaches the interpreter as the value of a
@@# for variable, never as text that is read again: a % or & in a program's
@@# name stays a character of it. C:\DUV is the launcher's, made anew for
@@# this run: nobody else can have put a marker there.
%SystemRoot%\System32\tasklist.exe /fo csv /nh >C:\DUV\Private\Running.txt
mkdir C:\DUV\Running
mkdir C:\DUV\Ended
for /f "delims=" %%l in (C:\DUV\Private\Running.txt) do (
set _Field=
for %%n in (%%l) do if not defined _Field (
set _Field=1
mkdir "C:\DUV\Running\N.%%~n" 2>nul
)
)
set _Field=
@@# A kill also marks, in C:\DUV\Ended, every running name its entry stands
@@# for: the record below names each process the run meant to end. A name
@@# is marked as it is; a pattern (its search text differs from /NAME/) marks
@@# each marker it matches, found by for /d. The pattern stands unquoted
@@# there: some interpreters match no quoted pattern in a for, and no pattern
@@# of the catalogue holds a blank.
@@# The processes the launcher spares (_DuvKeep: the ones that started the
@@# run, a deployment's agent say, and the shells of other sessions) are
@@# left out of every kill by name: _DuvKeepFilter, the launcher's, holds a
@@# filter /fi "PID ne N" for each. Each is marked S.N, which the record
@@# below leaves out.
for %%k in (%_DuvKeep%) do mkdir "C:\DUV\Ended\S.%%k" 2>nul
@@# The shell first: explorer.exe ended by id, each one of the listing that
@@# is not among the ids the launcher spares (_DuvKeep: the processes that
@@# started the run and every other session's shell, another user's
@@# desktop). The id comes from the listing's second field and reaches
@@# taskkill only as a for variable.
if exist "C:\DUV\Running\N.explorer.exe" for /f "delims=" %%l in (C:\DUV\Private\Running.txt) do (
set _Field=
set _Shell=
set _Pid=
for %%n in (%%l) do if not defined _Field (set _Field=1& if /i "%%~n" == "explorer.exe" set _Shell=1) else if defined _Shell if not defined _Pid (
set _Pid=1
set _Spare=
for %%k in (%_DuvKeep%) do if "%%k" == "%%~n" set _Spare=1
if not defined _Spare %SystemRoot%\System32\taskkill.exe /f /pid %%~n>>C:\DUV\DUV.txt 2>nul
)
)
if exist "C:\DUV\Running\N.explorer.exe" mkdir "C:\DUV\Ended\N.explorer.exe" 2>nul
set _Shell=
set _Spare=
@@each processes/logged-1: if exist "C:\DUV\Running\N.{BARE}" (%SystemRoot%\System32\taskkill.exe /f /im {NAME} %_DuvKeepFilter%>>C:\DUV\DUV.txt 2>nul& if "/{BARE}/"=="{FIND}" (mkdir "C:\DUV\Ended\N.{BARE}" 2>nul) else for /d %%d in (C:\DUV\Running\N.{BARE}) do mkdir "C:\DUV\Ended\%%~nxd" 2>nul)
@@each processes/console-1: if exist "C:\DUV\Running\N.{BARE}" (%SystemRoot%\System32\taskkill.exe /f /im {NAME} %_DuvKeepFilter% 2>nul& if "/{BARE}/"=="{FIND}" (mkdir "C:\DUV\Ended\N.{BARE}" 2>nul) else for /d %%d in (C:\DUV\Running\N.{BARE}) do mkdir "C:\DUV\Ended\%%~nxd" 2>nul)
@@each processes/logged-2: if exist "C:\DUV\Running\N.{BARE}" (%SystemRoot%\System32\taskkill.exe /f /im {NAME} %_DuvKeepFilter%>>C:\DUV\DUV.txt 2>nul& if "/{BARE}/"=="{FIND}" (mkdir "C:\DUV\Ended\N.{BARE}" 2>nul) else for /d %%d in (C:\DUV\Running\N.{BARE}) do mkdir "C:\DUV\Ended\%%~nxd" 2>nul)
@@each processes/console-2: if exist "C:\DUV\Running\N.{BARE}" (%SystemRoot%\System32\taskkill.exe /f /im {NAME} %_DuvKeepFilter% 2>nul& if "/{BARE}/"=="{FIND}" (mkdir "C:\DUV\Ended\N.{BARE}" 2>nul) else for /d %%d in (C:\DUV\Running\N.{BARE}) do mkdir "C:\DUV\Ended\%%~nxd" 2>nul)
@@each processes/logged-3: if exist "C:\DUV\Running\N.{BARE}" (%SystemRoot%\System32\taskkill.exe /f /im {NAME} %_DuvKeepFilter%>>C:\DUV\DUV.txt 2>nul& if "/{BARE}/"=="{FIND}" (mkdir "C:\DUV\Ended\N.{BARE}" 2>nul) else for /d %%d in (C:\DUV\Running\N.{BARE}) do mkdir "C:\DUV\Ended\%%~nxd" 2>nul)
@@each processes/console-3: if exist "C:\DUV\Running\N.{BARE}" (%SystemRoot%\System32\taskkill.exe /f /im {NAME} %_DuvKeepFilter% 2>nul& if "/{BARE}/"=="{FIND}" (mkdir "C:\DUV\Ended\N.{BARE}" 2>nul) else for /d %%d in (C:\DUV\Running\N.{BARE}) do mkdir "C:\DUV\Ended\%%~nxd" 2>nul)
@@# The record: every process of the first listing whose name was marked
@@# ended, by name and number, and whether its number is still running in a
@@# second listing (numbers are digits: their markers P.NUMBER are safe).
@@# Each result goes into a variable _Ended/NAME (pid N), and one start of
@@# the tool writes them all (record --each), keeping the record in UTF-8 and
@@# each item once: the sweep records a process it ends in the same form,
@@# NAME (pid N). (A name may hold an =: the tool takes the item up to the
@@# last =, and the listing that clears the variables cuts at the first, the
@@# variable's name.)
set _EndedAny=
if exist C:\DUV\Ended\N.* %SystemRoot%\System32\tasklist.exe /fo csv /nh >C:\DUV\Private\Running2.txt
if exist C:\DUV\Private\Running2.txt for /f "delims=" %%l in (C:\DUV\Private\Running2.txt) do (
set _Field=
set _Pid=
for %%n in (%%l) do if defined _Field (if not defined _Pid (
set _Pid=1
mkdir "C:\DUV\Ended\P.%%~n" 2>nul
)) else set _Field=1
)
if exist C:\DUV\Private\Running2.txt for /f "delims=" %%l in (C:\DUV\Private\Running.txt) do (
set _Field=
set _Pid=
for %%p in (%%l) do if defined _Field (if not defined _Pid (
set _Pid=1
for %%n in (%%l) do if defined _Field (
set _Field=
if exist "C:\DUV\Ended\N.%%~n\" if not exist "C:\DUV\Ended\S.%%~p\" if exist "C:\DUV\Ended\P.%%~p\" (set "_Ended/%%~n (pid %%~p)=could not be ended"& set _EndedAny=1) else (set "_Ended/%%~n (pid %%~p)=ended"& set _EndedAny=1)
)
)) else set _Field=1
)
set _Field=
set _Pid=
if defined _EndedAny if defined _DuvTool "%_DuvTool%" record --each _Ended/ process
set _EndedAny=
set "_Ended/=1"
set _Ended/>C:\DUV\Private\Ended.txt
for /f "delims==" %%v in (C:\DUV\Private\Ended.txt) do set "%%v="
del C:\DUV\Private\Ended.txt
rd /s /q C:\DUV\Running
rd /s /q C:\DUV\Ended
del C:\DUV\Private\Running.txt
if exist C:\DUV\Private\Running2.txt del C:\DUV\Private\Running2.txt

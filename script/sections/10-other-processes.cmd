@@# Every other running process is ended unless Windows itself runs it, or it
@@# is the companion tool, or the launcher or a process that started it.
@@# Windows' own processes are told apart by where their image lies, never by
@@# name alone (any user may run a program named svchost.exe from a folder of
@@# their own): a protected name is spared only when its image is in the
@@# Windows folder, System32, SysWOW64 or their wbem folders, which only
@@# administrators can change; a process whose image path cannot be read is
@@# spared only under a protected name (an administrator reads the path of
@@# every program a user runs). HOB.exe is spared only as C:\HOB\HOB.exe and
@@# only when the launcher found it changeable by administrators alone
@@# (_DuvHob=trusted). The launcher and the processes that started it are
@@# spared by their ids, which the launcher gives in _DuvKeep (decimal ids
@@# separated by blanks), whatever their names.
@@# The listing (image path, name and id of each process, from WMI's
@@# command-line tool as Name=Value lines, in that order) goes through a pipe
@@# to find, which keeps the lines with an =, into a file that for /f then
@@# reads: a for /f over a command would start a second interpreter, which
@@# runs the AutoRun command of the user's Command Processor key. The tool
@@# ends its lines in CR CR LF; the inner for /f over a value drops the CR.
@@# _Spare holds the verdict from a record's first line to its last; the ids
@@# to end go to a file. Each is then ended by its id, its name read with
@@# tasklist just before, and gets a line in the removal record, decided by a
@@# listing of that id afterwards. A name reaches the record only through a
@@# for variable.
echo.>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
echo Killing all other running processes...>>C:\DUV\DUV.txt
%SystemRoot%\System32\wbem\wmic.exe process get ExecutablePath,Name,ProcessId /value 2>nul | %SystemRoot%\System32\find.exe "=" >C:\DUV\Processes.txt
@@# Without a listing from wmic (the tool missing or failing), the sweep
@@# still ends every process: the process listing gives names and ids, and
@@# with no image path a protected name is spared by its name alone.
%SystemRoot%\System32\find.exe "ProcessId=" C:\DUV\Processes.txt >nul 2>nul || %SystemRoot%\System32\tasklist.exe /fo csv /nh >C:\DUV\Listed.txt
set _Pid=
if exist C:\DUV\Listed.txt for /f "usebackq delims=" %%l in ("C:\DUV\Listed.txt") do (
set _Field=
for %%i in (%%l) do if not defined _Field (set _Field=1& >>C:\DUV\Processes.txt echo Name=%%~i) else if "%%~i" NEQ "" if not defined _Pid (set _Pid=1& >>C:\DUV\Processes.txt echo ProcessId=%%~i)
set _Pid=
)
if exist C:\DUV\Listed.txt del C:\DUV\Listed.txt
set _Field=
if exist C:\DUV\ToEnd.txt del C:\DUV\ToEnd.txt
set _Spare=
set _Path=
for /f "usebackq tokens=1,* delims==" %%a in ("C:\DUV\Processes.txt") do (
if /i "%%a" == "ExecutablePath" set _Spare=
if /i "%%a" == "ExecutablePath" set _Path=
if /i "%%a" == "ExecutablePath" for /f "delims=" %%c in ("%%b") do (
set _Path=1
for %%d in ("%SystemRoot%\." "%SystemRoot%\System32\." "%SystemRoot%\SysWOW64\." "%SystemRoot%\System32\wbem\." "%SystemRoot%\SysWOW64\wbem\.") do if /i "%%~dpc" == "%%~fd\" (
@@each protected: if /i "%%~nxc" == "{BARE}" set _Spare=1
)
if "%_DuvHob%" == "trusted" if /i "%%~fc" == "C:\HOB\HOB.exe" set _Spare=1
)
if /i "%%a" == "Name" if not defined _Path for /f "delims=" %%c in ("%%b") do (
@@each protected: if /i "%%c" == "{BARE}" set _Spare=1
)
if /i "%%a" == "ProcessId" for /f "delims=" %%c in ("%%b") do (
for %%k in (0 4 %_DuvKeep%) do if "%%k" == "%%c" set _Spare=1
if not defined _Spare >>C:\DUV\ToEnd.txt echo %%c
set _Spare=
)
)
@@# A process that tasklist no longer shows by its id has ended on its own:
@@# nothing is ended under that id.
if exist C:\DUV\ToEnd.txt for /f "usebackq delims=" %%p in ("C:\DUV\ToEnd.txt") do (
%SystemRoot%\System32\tasklist.exe /fi "pid eq %%p" /fo csv /nh >C:\DUV\Process.txt
set _Known=
for /f "usebackq delims=" %%l in ("C:\DUV\Process.txt") do for %%i in (%%l) do if "%%~i" == "%%p" set _Known=1
if defined _Known %SystemRoot%\System32\taskkill.exe /f /pid %%p >>C:\DUV\DUV.txt
if defined _Known %SystemRoot%\System32\tasklist.exe /fi "pid eq %%p" /fo csv /nh >C:\DUV\Still.txt
set _Still=
if defined _Known for /f "usebackq delims=" %%s in ("C:\DUV\Still.txt") do for %%i in (%%s) do if "%%~i" == "%%p" set _Still=1
if defined _Known for /f "usebackq delims=" %%l in ("C:\DUV\Process.txt") do (
set _Field=
for %%i in (%%l) do if not defined _Field (
set _Field=1
if defined _Still >>C:\DUV\Removed.txt echo process	%%~i ^(pid %%p^)	could not be ended
if not defined _Still >>C:\DUV\Removed.txt echo process	%%~i ^(pid %%p^)	ended
)
)
)
set _Field=
set _Known=
set _Still=
set _Spare=
set _Path=
del C:\DUV\Processes.txt
if exist C:\DUV\ToEnd.txt del C:\DUV\ToEnd.txt
if exist C:\DUV\Process.txt del C:\DUV\Process.txt
if exist C:\DUV\Still.txt del C:\DUV\Still.txt

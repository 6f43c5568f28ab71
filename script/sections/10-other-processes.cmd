@@# Every other running process is ended unless its image name is protected.
@@# tasklist runs once, to its end, before the first kill, into a file that
@@# for /f then reads (a for /f over a command would start a second
@@# interpreter, which runs the AutoRun command of the user's Command
@@# Processor key with this run's rights); the file goes after the sweep.
@@# The rows of the system idle process (PID 0) and the system (PID 4) are
@@# left out by the listing's filter, as they cannot be ended.
@@# Its CSV rows give each image name whole, in double quotes (blanks and names
@@# longer than the table's column included). for /f reads each row whole;
@@# the plain for splits it into its quoted fields, and only the first, the
@@# image name, is taken (_Field marks it taken), quotes and all: a comma, &
@@# or % in a name stays a character of it. (Windows' for /f "delims=,"
@@# would cut a name at its comma, and the kill would then name another
@@# program, or a protected one.)
@@# One nested if per protected name, then one closing parenthesis per name.
@@# The test is case-sensitive on purpose (equ without /i). HOB.exe is the
@@# companion tool only when the launcher found its folder and file
@@# changeable by administrators alone (_DuvHob=trusted); otherwise it is
@@# anyone's program of that name, and is ended like any other.
echo.>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
echo Killing all other running processes...>>C:\DUV\DUV.txt
%SystemRoot%\System32\tasklist.exe /fo csv /nh /fi "PID gt 4" >C:\DUV\Processes.txt
for /f "delims=" %%l in (C:\DUV\Processes.txt) do (
set _Field=
for %%i in (%%l) do if not defined _Field (
set _Field=1
set _Spare=
if "%_DuvHob%" == "trusted" if %%i equ "HOB.exe" set _Spare=1
@@each protected: if not %%i equ "{BARE}" (
if not defined _Spare %SystemRoot%\System32\taskkill.exe /f /im %%i >>C:\DUV\DUV.txt
@@repeat protected: )
)
)
set _Field=
set _Spare=
del C:\DUV\Processes.txt

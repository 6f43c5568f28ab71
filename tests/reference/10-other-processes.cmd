@@# The earlier sweep, kept as the timing baseline of bench_run only. It ends
@@# by name and spares protected names wherever their images lie; the current
@@# section ends by id and spares Windows' own processes by the folder of their
@@# image, the companion tool by its path and the launcher by its ids, so the
@@# two end different processes on purpose (a user's svchost.exe, a launcher
@@# named duv.exe): no test compares their removals.
@@# Every other running process is ended unless its image name is protected.
@@# tasklist runs once, to its end, before the first kill. skip=5 passes over
@@# the empty first line, the column titles, the rule, System Idle Process and
@@# System. %%i is the first word of a row: an image name with a blank yields
@@# only its first word, and that kill finds nothing.
@@# One nested if per protected name, then one closing parenthesis per name.
@@# The test is case-sensitive on purpose (equ without /i).
echo.>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
echo Killing all other running processes...>>C:\DUV\DUV.txt
for /f "skip=5 tokens=1" %%i in ('tasklist') do (
@@each protected: if not "%%i" equ "{BARE}" (
taskkill /f /im "%%i" >>C:\DUV\DUV.txt
@@repeat protected: )
)

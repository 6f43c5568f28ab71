@@# Every other running process is ended unless its image name is protected.
@@# tasklist runs once, to its end, before the first kill. Its CSV rows give
@@# each image name whole, in double quotes (blanks and names longer than the
@@# table's column included); the rows of the system idle process (PID 0) and
@@# the system (PID 4) are passed over, as they cannot be ended.
@@# One nested if per protected name, then one closing parenthesis per name.
@@# The test is case-sensitive on purpose (equ without /i).
echo.>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
echo Killing all other running processes...>>C:\DUV\DUV.txt
for /f "tokens=1,2 delims=," %%i in ('%SystemRoot%\System32\tasklist.exe /fo csv /nh') do (
if not %%j equ "0" (
if not %%j equ "4" (
@@each protected: if not %%i equ "{BARE}" (
%SystemRoot%\System32\taskkill.exe /f /im %%i >>C:\DUV\DUV.txt
@@repeat protected: )
)
)
)

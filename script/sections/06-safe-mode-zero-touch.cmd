@@# _DuvSafeMode is set by the launcher from Windows' own record of a Safe Mode
@@# start; no other variable or text in the environment counts.
if defined _DuvSafeMode echo Safe Mode detected >>C:\DUV\DUV.txt
@@# silent: 5 when asked for with /s, 6 when the companion tool is installed
@@# (_DuvHob set: its presence alone, trusted or not, makes the run
@@# zero-touch). A value from outside does not count.
set silent=
if /i "%~1" == "/s" set silent=5
if defined _DuvHob set silent=6
if defined silent echo DUV is running in zero-touch mode. >>C:\DUV\DUV.txt
@@# An untrusted companion tool is neither handed over to nor spared by the
@@# sweep. The launcher's _DuvHobWhy says which object gives which account
@@# which right; it reaches the log only as a for variable (an account's
@@# name may hold characters the interpreter would act on).
if "%_DuvHob%" == "untrusted" if defined _DuvHobWhy set _DuvHobWhy>C:\DUV\HobWhy.txt
if exist C:\DUV\HobWhy.txt for /f "usebackq tokens=1,* delims==" %%a in ("C:\DUV\HobWhy.txt") do if /i "%%a" == "_DuvHobWhy" >>C:\DUV\DUV.txt echo The companion tool C:\HOB\HOB.exe was not started and its process not spared, as users other than administrators can change it: %%b.
if "%_DuvHob%" == "untrusted" if not exist C:\DUV\HobWhy.txt echo The companion tool C:\HOB\HOB.exe was not started and its process not spared, as users other than administrators can change it.>>C:\DUV\DUV.txt
if exist C:\DUV\HobWhy.txt del C:\DUV\HobWhy.txt

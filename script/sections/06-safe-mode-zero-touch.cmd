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
@@# What someone else made in the way of the launcher's files was moved aside
@@# whole (the launcher's _DuvAside, _DuvAsideBat and _DuvAsideDat name where).
if defined _DuvAside echo The folder C:\DUV was not made by DUV; it was moved to %_DuvAside% with everything in it.>>C:\DUV\DUV.txt
if defined _DuvAsideBat echo C:\DUV.bat was not made by DUV; it was moved to %_DuvAsideBat%.>>C:\DUV\DUV.txt
if defined _DuvAsideDat echo C:\DUV.dat was not made by DUV; it was moved to %_DuvAsideDat%.>>C:\DUV\DUV.txt
@@# The launcher's notes, below the start of the log (its header, the
@@# Windows version, Safe Mode and zero-touch lines). A value of the user's
@@# that the launcher did not take (a folder setting
@@# pointing outside the profile to a folder the account does not own, an
@@# APPDATA, LOCALAPPDATA, TEMP or TMP other than the folder Windows keeps for
@@# the account): one line each. The launcher gives each value with no
@@# double quote and no control character in it.
if defined _DuvWasDesktop echo The user's desktop folder "%_DuvWasDesktop%" was not used: it is not where Windows keeps it for this account.>>C:\DUV\DUV.txt
if defined _DuvWasDocuments echo The user's Documents folder "%_DuvWasDocuments%" was not used: it is not where Windows keeps it for this account.>>C:\DUV\DUV.txt
if defined _DuvWasStartMenu echo The user's Start menu folder "%_DuvWasStartMenu%" was not used: it is not where Windows keeps it for this account.>>C:\DUV\DUV.txt
if defined _DuvWasPrograms echo The user's Start menu programs folder "%_DuvWasPrograms%" was not used: it is not where Windows keeps it for this account.>>C:\DUV\DUV.txt
if defined _DuvWasStartup echo The user's Startup folder "%_DuvWasStartup%" was not used: it is not where Windows keeps it for this account.>>C:\DUV\DUV.txt
if defined _DuvWasAppData echo The user's APPDATA "%_DuvWasAppData%" was not used: it is not where Windows keeps it for this account.>>C:\DUV\DUV.txt
if defined _DuvWasLocalAppData echo The user's LOCALAPPDATA "%_DuvWasLocalAppData%" was not used: it is not where Windows keeps it for this account.>>C:\DUV\DUV.txt
if defined _DuvWasTemp echo The user's TEMP "%_DuvWasTemp%" was not used: it is not where Windows keeps it for this account.>>C:\DUV\DUV.txt
if defined _DuvWasTmp echo The user's TMP "%_DuvWasTmp%" was not used: it is not where Windows keeps it for this account.>>C:\DUV\DUV.txt

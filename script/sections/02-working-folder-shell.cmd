@@# The working folder is made anew at every run. Everything written into it
@@# names it in full, so that nothing lands in the root of C: when it could not
@@# be made (a file called C:\DUV, say); such a file is left alone.
c:
cd \
@@# Only a folder is removed; a file called C:\DUV is the user's and stays.
@@# (The name stands unquoted: it has no blank, and some interpreters give no
@@# attributes for a quoted one.)
set _DuvAttr=-
for %%d in (C:\DUV) do if exist %%d set _DuvAttr=%%~ad
if "%_DuvAttr:~0,1%" == "d" (rd C:\DUV /s /q)
mkdir DUV
cd DUV
@@# Stop the shell. pid is cleared first: an inherited value must never name
@@# the process that is ended when no shell is running.
set pid=
tasklist /v /fo csv | find "explorer" >C:\DUV\process.txt
for /f "tokens=2* delims=,"  %%i in (C:\DUV\process.txt) do echo %%i>C:\DUV\list.txt
set /p pid=< C:\DUV\list.txt
if defined pid taskkill /f /pid %pid% > nul
del C:\DUV\process.txt
del C:\DUV\list.txt

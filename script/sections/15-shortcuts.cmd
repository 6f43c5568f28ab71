@@# Phase 4: the shortcut catalogue in six pass roots. The routine removeLNK
@@# deletes every catalogue name in the current folder (files only: a folder
@@# bearing a shortcut's name keeps its contents) and goes back to whereNextLNK,
@@# which makes the next root current by the pass counter x, as the folder
@@# passes do.
@@#
@@# A pass runs only when the cd to its root succeeded and the root is there.
@@# A missing root (no public desktop, a profile without Quick Launch) prints
@@# cd's message and the pass line, counts the pass and deletes nothing: the
@@# routine never runs again in the root before it.
@@#
@@# The names above 127 are read in code page 1252: the console was switched
@@# before the folder removal and is switched back after the individually
@@# placed items.
echo.
Echo Phase 4
set x=0
cd C:\Users\Public\Desktop && if exist "C:\Users\Public\Desktop\" (
Echo Removing malicious shortcuts, pass 1
goto removeLNK
)
Echo Removing malicious shortcuts, pass 1
goto whereNextLNK
:removeLNK
@@each shortcuts/sorted run: if not exist "{BARE}\*" del {NAME} /f /q 2>nul
REM Custom Adds
@@each shortcuts/custom adds: if not exist "{BARE}\*" del {NAME} /f /q 2>nul
goto whereNextLNK
:whereNextLNK
if %x% EQU 0 (
cd "%userprofile%\Desktop" && if exist "%userprofile%\Desktop\" (
set /A x+=1
Echo Removing malicious shortcuts, pass 2
goto removeLNK
)
set /A x+=1
Echo Removing malicious shortcuts, pass 2
goto whereNextLNK
)
if %x% EQU 1 (
cd "C:\ProgramData\Microsoft\Windows\Start Menu\Programs" && if exist "C:\ProgramData\Microsoft\Windows\Start Menu\Programs\" (
set /A x+=1
Echo Removing malicious shortcuts, pass 3
goto removeLNK
)
set /A x+=1
Echo Removing malicious shortcuts, pass 3
goto whereNextLNK
)
if %x% EQU 2 (
cd "%appdata%\Microsoft\Windows\Start Menu\Programs" && if exist "%appdata%\Microsoft\Windows\Start Menu\Programs\" (
set /A x+=1
Echo Removing malicious shortcuts, pass 4
goto removeLNK
)
set /A x+=1
Echo Removing malicious shortcuts, pass 4
goto whereNextLNK
)
if %x% EQU 3 (
cd "%userprofile%" && if exist "%userprofile%\" (
set /A x+=1
Echo Removing malicious shortcuts, pass 5
goto removeLNK
)
set /A x+=1
Echo Removing malicious shortcuts, pass 5
goto whereNextLNK
)
if %x% EQU 4 (
cd "%appdata%\Microsoft\Internet Explorer\Quick Launch" && if exist "%appdata%\Microsoft\Internet Explorer\Quick Launch\" (
set /A x+=1
Echo Removing malicious shortcuts, pass 6
goto removeLNK
)
set /A x+=1
Echo Removing malicious shortcuts, pass 6
goto whereNextLNK
)
if %x% EQU 5 (
goto continue2
)
:continue2

@@# Phase 4: the shortcut catalogue in six pass roots, one after the other:
@@# each pass makes its root current, counts itself in x, prints its line and
@@# removes every catalogue name in the root (files only: a folder bearing a
@@# shortcut's name keeps its contents). The passes stand in a row rather than
@@# looping back through a label: a jump back makes the interpreter read the
@@# script from the jump to its end and on from its start.
@@#
@@# A pass runs only when the cd to its root succeeded and the root is there
@@# (_PassN names it then). A missing root (no public desktop, a profile
@@# without Quick Launch) prints cd's message and the pass line, counts the
@@# pass and deletes nothing: nothing runs again in the root before it.
@@#
@@# The roots in the user's part of the tree (the desktop, the Start menu,
@@# Quick Launch) are the user's own: one of them, or a folder between the
@@# profile and it, may be a link (a junction, a symbolic link) that would
@@# take the deletions to its target. The desktop and the Start menu's
@@# programs are where the launcher found them for the account (_DuvDesktop,
@@# _DuvPrograms; see the temp-folder section), with its word on the links on
@@# their way; each root is tested again once, before the passes, by the
@@# attribute l (the attributes without their l differ from the attributes:
@@# there is an l; the - keeps the text from being empty for a name that is
@@# not there). The profile folder itself is no link a user could have made. A root
@@# found behind a link is skipped like a missing one, and the log says so,
@@# once: a folder the desktop and Start menu steps before found behind a
@@# link (they leave it in the same variable) is not logged again.
@@# cd /d: the profile and its application data may be on another drive.
@@#
@@# The catalogue is the carried tool's (compiled in from its text, in
@@# Unicode, so no console code page changes a name): one start of it takes
@@# the six passes in their order once their lines are printed (a program
@@# start is the dearest thing the run does), a step (shortcuts) per pass
@@# root, left out unless _PassN names it. Each step holds the root, opened
@@# with every folder on its way from the pass's base (C:\Users,
@@# C:\ProgramData, or the profile for a root of the user's) through
@@# handles without following a link,
@@# lists it once (hidden entries too) and moves each file of a catalogue
@@# name into this run's quarantine (recorded kind shortcut); a folder
@@# bearing a shortcut's name stays, a link named like one is moved as a
@@# link. A file in use stays, recorded as such.
echo.
Echo Phase 4
set "_Known=%_LinkDesk%"
if not defined _DuvFolders set _DuvLinkDesktop=
if not defined _DuvFolders for %%k in ("%userprofile%\Desktop") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _DuvLinkDesktop set "_DuvLinkDesktop=%%~k"
if not defined _DuvFolders set "_DuvDesktop=%userprofile%\Desktop"
set "_LinkDesk=%_DuvLinkDesktop%"
if not defined _DuvCloudDesktop for %%k in ("%_DuvDesktop%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _LinkDesk set "_LinkDesk=%%~k"
if defined _LinkDesk if not defined _Known echo The folder "%_DuvDesktop%" was left alone: "%_LinkDesk%" is a link.>>C:\DUV\DUV.txt
set "_Known=%_LinkMenu%"
if not defined _DuvFolders set _DuvLinkPrograms=
if not defined _DuvFolders for %%k in ("%userprofile%\AppData" "%userprofile%\AppData\Roaming" "%userprofile%\AppData\Roaming\Microsoft" "%userprofile%\AppData\Roaming\Microsoft\Windows" "%userprofile%\AppData\Roaming\Microsoft\Windows\Start Menu" "%userprofile%\AppData\Roaming\Microsoft\Windows\Start Menu\Programs") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _DuvLinkPrograms set "_DuvLinkPrograms=%%~k"
if not defined _DuvFolders set "_DuvPrograms=%userprofile%\AppData\Roaming\Microsoft\Windows\Start Menu\Programs"
set "_LinkMenu=%_DuvLinkPrograms%"
if not defined _DuvCloudPrograms for %%k in ("%_DuvPrograms%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _LinkMenu set "_LinkMenu=%%~k"
if defined _LinkMenu if not defined _Known echo The folder "%_DuvPrograms%" was left alone: "%_LinkMenu%" is a link.>>C:\DUV\DUV.txt
set "_Known=%_LinkQuick%"
if not defined _DuvFolders set _DuvLinkAppData=
if not defined _DuvFolders if defined appdata for %%k in ("%userprofile%\AppData" "%appdata%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _DuvLinkAppData set "_DuvLinkAppData=%%~k"
set "_LinkQuick=%_DuvLinkAppData%"
if defined appdata if not defined _DuvCloudAppData for %%k in ("%appdata%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _LinkQuick set "_LinkQuick=%%~k"
if defined appdata for %%k in ("%appdata%\Microsoft" "%appdata%\Microsoft\Internet Explorer" "%appdata%\Microsoft\Internet Explorer\Quick Launch") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _LinkQuick set "_LinkQuick=%%~k"
if not defined appdata set "_LinkQuick=APPDATA"
if defined appdata if defined _LinkQuick if not defined _Known echo The folder "%appdata%\Microsoft\Internet Explorer\Quick Launch" was left alone: "%_LinkQuick%" is a link.>>C:\DUV\DUV.txt
set x=0
set _Pass1=
cd /d C:\Users\Public\Desktop && if exist "C:\Users\Public\Desktop\" set "_Pass1=C:\Users\Public\Desktop"
Echo Removing malicious shortcuts, pass 1
set _Pass2=
if not defined _LinkDesk cd /d "%_DuvDesktop%" && if exist "%_DuvDesktop%\" set "_Pass2=%_DuvDesktop%"
set /A x+=1
Echo Removing malicious shortcuts, pass 2
set _Pass3=
cd /d "C:\ProgramData\Microsoft\Windows\Start Menu\Programs" && if exist "C:\ProgramData\Microsoft\Windows\Start Menu\Programs\" set "_Pass3=C:\ProgramData\Microsoft\Windows\Start Menu\Programs"
set /A x+=1
Echo Removing malicious shortcuts, pass 3
set _Pass4=
if not defined _LinkMenu cd /d "%_DuvPrograms%" && if exist "%_DuvPrograms%\" set "_Pass4=%_DuvPrograms%"
set /A x+=1
Echo Removing malicious shortcuts, pass 4
set _Pass5=
cd /d "%userprofile%" && if exist "%userprofile%\" set "_Pass5=%userprofile%"
set /A x+=1
Echo Removing malicious shortcuts, pass 5
set _Pass6=
if not defined _LinkQuick cd /d "%appdata%\Microsoft\Internet Explorer\Quick Launch" && if exist "%appdata%\Microsoft\Internet Explorer\Quick Launch\" set "_Pass6=%appdata%\Microsoft\Internet Explorer\Quick Launch"
set /A x+=1
Echo Removing malicious shortcuts, pass 6
if defined _DuvTool "%_DuvTool%" shortcuts "%_Pass1%" --base "C:\Users" --skip-unless _Pass1 --then shortcuts "%_Pass2%" --base "%userprofile%" --skip-unless _Pass2 --then shortcuts "%_Pass3%" --base "C:\ProgramData" --skip-unless _Pass3 --then shortcuts "%_Pass4%" --base "%userprofile%" --skip-unless _Pass4 --then shortcuts "%_Pass5%" --base "%userprofile%" --skip-unless _Pass5 --then shortcuts "%_Pass6%" --base "%userprofile%" --skip-unless _Pass6
@@# The last pass root may be on another drive: C: is current again.
cd /d C:\
set _Pass1=
set _Pass2=
set _Pass3=
set _Pass4=
set _Pass5=
set _Pass6=
set _Known=
set _LinkDesk=
set _LinkMenu=
set _LinkQuick=

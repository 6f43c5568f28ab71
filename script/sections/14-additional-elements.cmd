@@# Phase 3: GUID-named folders and stray files in the root of C:, then known
@@# shortcuts and program groups on the desktops, in the Start menu, in Quick
@@# Launch and among the taskbar pins. The user is the one running the tool.
@@#
@@# Every step that works on a current folder runs only when the cd to that
@@# folder succeeded and the folder is there (the same guard as the folder
@@# passes: cd's message shows on the console, and the step does nothing else).
@@# A missing folder therefore never lets a step act where the step before
@@# left the interpreter. The lines that name a full path act wherever the
@@# current folder is, so they stand outside those guards.
@@#
@@# The folders of the user's part of the tree (the desktop, the Start menu,
@@# Quick Launch) are the user's own: one of them, or a folder between the
@@# profile and it, may be a link (a junction, a symbolic link) that would take
@@# the deletions to its target. Such a folder is left alone, with one line in
@@# the log: each folder on the way is tested by its attribute l (the
@@# attributes without their l differ from the attributes: there is an l; the
@@# - keeps the text from being empty for a name that is not there). cd /d:
@@# the profile and its application data may be on another drive.
@@#
@@# Nothing here is deleted: the carried tool moves each item into this
@@# run's quarantine (remove PATH, empty FOLDER), opening it and every
@@# folder on its way through handles without following a link (a link
@@# named like an item is moved as a link, never entered), and records it
@@# in C:\DUV\Removed.txt. A name of these lists is a shortcut file (--kind
@@# file: a folder bearing that name stays, and is not recorded); the
@@# user's folders are checked from the profile down (--base). The one line
@@# meant for a folder is "PerforMax Cleaner" in the Start menu, emptied and
@@# kept. Without the tool nothing is removed.
echo.
Echo Phase 3
echo Removing additional file system elements
cd /d C:\
@@# In C:\ the patterns keep the meaning for and del gave them: entries
@@# with neither the hidden nor the system attribute (--visible); {* only
@@# folders, *.txt and *.js only files, a read-only script kept
@@# (--writable, as del without /f). The tool moves each into this run's
@@# quarantine and records it; one start of it takes the three and the two
@@# folders Qoobox and AdwCleaner (--then; a folder not there is nothing to
@@# the tool).
if defined _DuvTool "%_DuvTool%" empty C:\ --folders-only --visible --match {* --then empty C:\ --files-only --visible --match *.txt --then empty C:\ --files-only --visible --writable --match *.js --then remove "C:\Qoobox" --kind folder --then remove "C:\AdwCleaner" --kind folder
echo Removing desktop icons...>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
cd /d C:\Users\Public\Desktop && if exist "C:\Users\Public\Desktop\" (
if defined _DuvTool for %%f in ("Optimize Your PC.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("Optimum PC Boost.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("PC Tech Hotline.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("System Optimizer Pro.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("Activeris AntiMalware.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("WildTangent Games App - wildgames.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("KNCTR.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("Finally Fast.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("PC Scan & Sweep.url") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("Performance Center.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("Speed Cleaner.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("Advanced System Protector.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("DriverUpdate.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("PC Scan & Repair by Reimage.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("SpeedUpMyPC.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("Get The Best Facebook Chat Messenger.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("LightSpeedPC.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("PerforMax Cleaner.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("WinZip Driver Updater.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("Advanced-System Protector.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("PC Cleaner Pro.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("Right Backup.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("Pro PC Cleaner.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("RegClean Pro.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("BackupDuty.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("Crossbrowse.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("Max Computer Cleaner.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("Resume Reimage Repair Installation.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("PCAcceleratePro.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("Instant Support.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("rapid media converter.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("Microfast PC.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("Advanced System~Protector.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
)
if not defined _DuvFolders set _DuvLinkDesktop=
if not defined _DuvFolders for %%k in ("%userprofile%\Desktop") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _DuvLinkDesktop set "_DuvLinkDesktop=%%~k"
if not defined _DuvFolders set "_DuvDesktop=%userprofile%\Desktop"
set "_LinkDesk=%_DuvLinkDesktop%"
if not defined _DuvCloudDesktop for %%k in ("%_DuvDesktop%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _LinkDesk set "_LinkDesk=%%~k"
if defined _LinkDesk echo The folder "%_DuvDesktop%" was left alone: "%_LinkDesk%" is a link.>>C:\DUV\DUV.txt
if not defined _LinkDesk cd /d "%_DuvDesktop%" && if exist "%_DuvDesktop%\" (
if defined _DuvTool for %%f in ("MyPC Backup.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if defined _DuvTool for %%f in ("Sync Folder.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if defined _DuvTool for %%f in ("Optimizer Pro.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if defined _DuvTool for %%f in ("iLivid.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if defined _DuvTool for %%f in ("PC TuneUp Maestro.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if defined _DuvTool for %%f in ("RegCure Pro.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if defined _DuvTool for %%f in ("PC Health Kit.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if defined _DuvTool for %%f in ("Secure Fast PC.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if defined _DuvTool for %%f in ("live pc help.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if defined _DuvTool for %%f in ("Super Optimizer.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if defined _DuvTool for %%f in ("PC Speed Up.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if defined _DuvTool for %%f in ("FreeFileViewer.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
@@# Also in the folders on the desktop; without /f a read-only one stays.
@@# Only folders that are no link (attribute l) are looked in, and only one
@@# level down: a del /s would walk into a junction a user made there and
@@# delete the name wherever the junction leads.
if defined _DuvTool for %%f in ("Check PC For Errors.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --writable --base "%userprofile%"
if defined _DuvTool for /d %%d in (*) do for /f "delims=l" %%t in ("-%%~ad") do if "%%t"=="-%%~ad" for %%f in ("%%~fd\Check PC For Errors.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --writable --base "%userprofile%"
if defined _DuvTool for %%f in ("3D BubbleSound.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if defined _DuvTool for %%f in ("YTDownloader.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if defined _DuvTool for %%f in ("SpaceSoundPro.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
)
echo Removing Start menu folders and shortcuts...>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
@@# The all-users Programs folder; ..\ is the all-users Start Menu folder.
cd /d "C:\ProgramData\Microsoft\Windows\Start Menu\Programs" && if exist "C:\ProgramData\Microsoft\Windows\Start Menu\Programs\" (
if defined _DuvTool for %%f in ("KNCTR") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("MyPC Backup") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("Activeris AntiMalware") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("PC Fix Speed") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("PC Tech Hotline") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("Optimizer Pro v3.2") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("Optimum PC Boost") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("System Optimizer Pro") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("Ascentive") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("Speed Cleaner.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("Advanced System Protector") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("DriverUpdate") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("Reimage Repair") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("Uniblue") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("PC Health Kit") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("AppGraffiti") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("iMesh") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("LightSpeedPC") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("Wajam") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
@@# A file of that name, or every file directly inside a folder of that name
@@# (not hidden, not system: what a del of the folder would delete).
if defined _DuvTool for %%f in ("PerforMax Cleaner") do if exist "%%~ff\" "%_DuvTool%" empty "%%~ff" --files-only --visible
if defined _DuvTool for %%f in ("PerforMax Cleaner") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file
if defined _DuvTool for %%f in ("PerforMax Cleaner.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("WinZip Driver Updater") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
@@# A file named null (not the null device).
if defined _DuvTool for %%f in ("null") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file
if defined _DuvTool for %%f in ("Wimpy Player") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("Advanced-System Protector") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("..\FreeFileViewer.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
if defined _DuvTool for %%f in ("pc app store.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut
)
@@# The user's Start Menu folder and its Programs folder, by full path.
if not defined _DuvFolders set _DuvLinkPrograms=
if not defined _DuvFolders for %%k in ("%userprofile%\AppData" "%userprofile%\AppData\Roaming" "%userprofile%\AppData\Roaming\Microsoft" "%userprofile%\AppData\Roaming\Microsoft\Windows" "%userprofile%\AppData\Roaming\Microsoft\Windows\Start Menu" "%userprofile%\AppData\Roaming\Microsoft\Windows\Start Menu\Programs") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _DuvLinkPrograms set "_DuvLinkPrograms=%%~k"
if not defined _DuvFolders set "_DuvPrograms=%userprofile%\AppData\Roaming\Microsoft\Windows\Start Menu\Programs"
set "_LinkMenu=%_DuvLinkPrograms%"
if not defined _DuvCloudPrograms for %%k in ("%_DuvPrograms%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _LinkMenu set "_LinkMenu=%%~k"
if not defined _DuvFolders set _DuvLinkStartMenu=
if not defined _DuvFolders for %%k in ("%userprofile%\AppData" "%userprofile%\AppData\Roaming" "%userprofile%\AppData\Roaming\Microsoft" "%userprofile%\AppData\Roaming\Microsoft\Windows" "%userprofile%\AppData\Roaming\Microsoft\Windows\Start Menu") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _DuvLinkStartMenu set "_DuvLinkStartMenu=%%~k"
if not defined _DuvFolders set "_DuvStartMenu=%userprofile%\AppData\Roaming\Microsoft\Windows\Start Menu"
set "_LinkStart=%_DuvLinkStartMenu%"
if not defined _DuvCloudStartMenu for %%k in ("%_DuvStartMenu%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _LinkStart set "_LinkStart=%%~k"
if defined _LinkMenu echo The folder "%_DuvPrograms%" was left alone: "%_LinkMenu%" is a link.>>C:\DUV\DUV.txt
if defined _LinkStart if not defined _LinkMenu echo The folder "%_DuvStartMenu%" was left alone: "%_LinkStart%" is a link.>>C:\DUV\DUV.txt
if not defined _LinkMenu if defined _DuvTool for %%f in ("%_DuvPrograms%\MyPC Backup") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder --base "%userprofile%"
if not defined _LinkMenu if defined _DuvTool for %%f in ("%_DuvPrograms%\ParetoLogic") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder --base "%userprofile%"
if not defined _LinkMenu if defined _DuvTool for %%f in ("%_DuvPrograms%\Secure Fast PC") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder --base "%userprofile%"
if not defined _LinkStart if defined _DuvTool for %%f in ("%_DuvStartMenu%\Sharelock.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if not defined _LinkMenu if defined _DuvTool for %%f in ("%_DuvPrograms%\Desktop Dock") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder --base "%userprofile%"
if not defined _LinkMenu if defined _DuvTool for %%f in ("%_DuvPrograms%\PC Cleaners") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder --base "%userprofile%"
@@# Quick Launch, then its User Pinned\Taskbar: each cd only when the one before
@@# it succeeded, each list only in its own folder.
set _PinLink=
if not defined _DuvFolders set _DuvLinkAppData=
if not defined _DuvFolders if defined appdata for %%k in ("%userprofile%\AppData" "%appdata%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _DuvLinkAppData set "_DuvLinkAppData=%%~k"
set "_LinkQuick=%_DuvLinkAppData%"
if defined appdata if not defined _DuvCloudAppData for %%k in ("%appdata%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _LinkQuick set "_LinkQuick=%%~k"
if defined appdata for %%k in ("%appdata%\Microsoft" "%appdata%\Microsoft\Internet Explorer" "%appdata%\Microsoft\Internet Explorer\Quick Launch") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _LinkQuick set "_LinkQuick=%%~k"
if not defined appdata set "_LinkQuick=APPDATA"
if defined appdata if defined _LinkQuick echo The folder "%appdata%\Microsoft\Internet Explorer\Quick Launch" was left alone: "%_LinkQuick%" is a link.>>C:\DUV\DUV.txt
if not defined _LinkQuick cd /d "%appdata%\Microsoft\Internet Explorer\Quick Launch" && if exist "%appdata%\Microsoft\Internet Explorer\Quick Launch\" (
if defined _DuvTool for %%f in ("Check PC For Errors.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if defined _DuvTool for %%f in ("Crossbrowse.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if defined _DuvTool for %%f in ("FreeFileViewer.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if defined _DuvTool for %%f in ("KNCTR.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
@@# Without /f: a read-only one stays.
if defined _DuvTool for %%f in ("WinZip Driver Updater.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --writable --base "%userprofile%"
if defined _DuvTool for %%f in ("pc-mechanic.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
@@# Its taskbar pins the same way; a link there is logged at the end.
for %%k in ("User Pinned" "User Pinned\Taskbar") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _PinLink set "_PinLink=%%~fk"
if not defined _PinLink cd "User Pinned" && if exist "%appdata%\Microsoft\Internet Explorer\Quick Launch\User Pinned\" (
cd Taskbar && if exist "%appdata%\Microsoft\Internet Explorer\Quick Launch\User Pinned\Taskbar\" (
if defined _DuvTool for %%f in ("Crossbrowse.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if defined _DuvTool for %%f in ("Search.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
if defined _DuvTool for %%f in ("cassiopesa.lnk") do if exist "%%~ff" "%_DuvTool%" remove "%%~ff" --kind file --record-kind shortcut --base "%userprofile%"
)
)
)
if defined _PinLink echo The folder "%appdata%\Microsoft\Internet Explorer\Quick Launch\User Pinned\Taskbar" was left alone: "%_PinLink%" is a link.>>C:\DUV\DUV.txt
@@# The links found stay known to the shortcut passes, which skip the same
@@# folders without logging them again.
set _PinLink=
set _LinkStart=

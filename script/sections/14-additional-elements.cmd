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
@@# A name of these lists is a shortcut file: its del runs only when no folder
@@# bears that name (del of a folder deletes every file in it). The one line
@@# meant for a folder is "PerforMax Cleaner" in the Start menu, emptied and
@@# kept. 2>nul, never 1,2>nul: the 1 would be one more name to delete.
echo.
Echo Phase 3
echo Removing additional file system elements
cd /d C:\
for /D %%f in ({*) do rmdir "%%f" /s /q
del *.txt /f /q >>C:\DUV\Cleaned.txt 2>nul
@@# Without /f: a read-only script stays.
del *.js >>C:\DUV\Cleaned.txt 2>nul
rd Qoobox /s /q 2>nul
rd AdwCleaner /s /q 2>nul
echo Removing desktop icons...>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
cd /d C:\Users\Public\Desktop && if exist "C:\Users\Public\Desktop\" (
if not exist "Optimize Your PC.lnk\*" del "Optimize Your PC.lnk" /f /q 2>nul
if not exist "Optimum PC Boost.lnk\*" del "Optimum PC Boost.lnk" /f /q 2>nul
if not exist "PC Tech Hotline.lnk\*" del "PC Tech Hotline.lnk" /f /q 2>nul
if not exist "System Optimizer Pro.lnk\*" del "System Optimizer Pro.lnk" /f /q 2>nul
if not exist "Activeris AntiMalware.lnk\*" del "Activeris AntiMalware.lnk" /f /q 2>nul
if not exist "WildTangent Games App - wildgames.lnk\*" del "WildTangent Games App - wildgames.lnk" /f /q 2>nul
if not exist "KNCTR.lnk\*" del "KNCTR.lnk" /f /q 2>nul
if not exist "Finally Fast.lnk\*" del "Finally Fast.lnk" /f /q 2>nul
if not exist "PC Scan & Sweep.url\*" del "PC Scan & Sweep.url" /f /q 2>nul
if not exist "Performance Center.lnk\*" del "Performance Center.lnk" /f /q 2>nul
if not exist "Speed Cleaner.lnk\*" del "Speed Cleaner.lnk" /f /q 2>nul
if not exist "Advanced System Protector.lnk\*" del "Advanced System Protector.lnk" /f /q 2>nul
if not exist "DriverUpdate.lnk\*" del "DriverUpdate.lnk" /f /q 2>nul
if not exist "PC Scan & Repair by Reimage.lnk\*" del "PC Scan & Repair by Reimage.lnk" /f /q 2>nul
if not exist "SpeedUpMyPC.lnk\*" del "SpeedUpMyPC.lnk" /f /q 2>nul
if not exist "Get The Best Facebook Chat Messenger.lnk\*" del "Get The Best Facebook Chat Messenger.lnk" /f /q 2>nul
if not exist "LightSpeedPC.lnk\*" del "LightSpeedPC.lnk" /f /q 2>nul
if not exist "PerforMax Cleaner.lnk\*" del "PerforMax Cleaner.lnk" /f /q 2>nul
if not exist "WinZip Driver Updater.lnk\*" del "WinZip Driver Updater.lnk" /f /q 2>nul
if not exist "Advanced-System Protector.lnk\*" del "Advanced-System Protector.lnk" /f /q 2>nul
if not exist "PC Cleaner Pro.lnk\*" del "PC Cleaner Pro.lnk" /f /q 2>nul
if not exist "Right Backup.lnk\*" del "Right Backup.lnk" /f /q 2>nul
if not exist "Pro PC Cleaner.lnk\*" del "Pro PC Cleaner.lnk" /f /q 2>nul
if not exist "RegClean Pro.lnk\*" del "RegClean Pro.lnk" /f /q 2>nul
if not exist "BackupDuty.lnk\*" del "BackupDuty.lnk" /f /q 2>nul
if not exist "Crossbrowse.lnk\*" del "Crossbrowse.lnk" /f /q 2>nul
if not exist "Max Computer Cleaner.lnk\*" del "Max Computer Cleaner.lnk" /f /q 2>nul
if not exist "Resume Reimage Repair Installation.lnk\*" del "Resume Reimage Repair Installation.lnk" /f /q 2>nul
if not exist "PCAcceleratePro.lnk\*" del "PCAcceleratePro.lnk" /f /q 2>nul
if not exist "Instant Support.lnk\*" del "Instant Support.lnk" /f /q 2>nul
if not exist "rapid media converter.lnk\*" del "rapid media converter.lnk" /f /q 2>nul
if not exist "Microfast PC.lnk\*" del "Microfast PC.lnk" /f /q 2>nul
if not exist "Advanced System~Protector.lnk\*" del "Advanced System~Protector.lnk" /f /q 2>nul
)
set _LinkDesk=
for %%k in ("%userprofile%" "%userprofile%\Desktop") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _LinkDesk set "_LinkDesk=%%~k"
if defined _LinkDesk echo The folder "%userprofile%\Desktop" was left alone: "%_LinkDesk%" is a link.>>C:\DUV\DUV.txt
if not defined _LinkDesk cd /d "%userprofile%\Desktop" && if exist "%userprofile%\Desktop\" (
if not exist "MyPC Backup.lnk\*" del "MyPC Backup.lnk" /f /q 2>nul
if not exist "Sync Folder.lnk\*" del "Sync Folder.lnk" /f /q 2>nul
if not exist "Optimizer Pro.lnk\*" del "Optimizer Pro.lnk" /f /q 2>nul
if not exist "iLivid.lnk\*" del "iLivid.lnk" /f /q 2>nul
if not exist "PC TuneUp Maestro.lnk\*" del "PC TuneUp Maestro.lnk" /f /q 2>nul
if not exist "RegCure Pro.lnk\*" del "RegCure Pro.lnk" /f /q 2>nul
if not exist "PC Health Kit.lnk\*" del "PC Health Kit.lnk" /f /q 2>nul
if not exist "Secure Fast PC.lnk\*" del "Secure Fast PC.lnk" /f /q 2>nul
if not exist "live pc help.lnk\*" del "live pc help.lnk" /f /q 2>nul
if not exist "Super Optimizer.lnk\*" del "Super Optimizer.lnk" /f /q 2>nul
if not exist "PC Speed Up.lnk\*" del "PC Speed Up.lnk" /f /q 2>nul
if not exist "FreeFileViewer.lnk\*" del "FreeFileViewer.lnk" /f /q 2>nul
@@# Also in every folder below the desktop; without /f a read-only one stays.
if not exist "Check PC For Errors.lnk\*" del "Check PC For Errors.lnk" /s /q 2>nul
if not exist "3D BubbleSound.lnk\*" del "3D BubbleSound.lnk" /f /q 2>nul
if not exist "YTDownloader.lnk\*" del "YTDownloader.lnk" /f /q 2>nul
if not exist "SpaceSoundPro.lnk\*" del "SpaceSoundPro.lnk" /f /q 2>nul
)
echo Removing Start menu folders and shortcuts...>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
@@# The all-users Programs folder; ..\ is the all-users Start Menu folder.
cd /d "C:\ProgramData\Microsoft\Windows\Start Menu\Programs" && if exist "C:\ProgramData\Microsoft\Windows\Start Menu\Programs\" (
rd KNCTR /s /q 2>nul
rd "MyPC Backup" /s /q 2>nul
rd "Activeris AntiMalware" /s /q 2>nul
rd "PC Fix Speed" /s /q 2>nul
rd "PC Tech Hotline" /s /q 2>nul
rd "Optimizer Pro v3.2" /s /q 2>nul
rd "Optimum PC Boost" /s /q 2>nul
rd "System Optimizer Pro" /s /q 2>nul
rd "Ascentive" /s /q 2>nul
if not exist "Speed Cleaner.lnk\*" del "Speed Cleaner.lnk" /f /q 2>nul
rd "Advanced System Protector" /s /q 2>nul
rd "DriverUpdate" /s /q 2>nul
rd "Reimage Repair" /s /q 2>nul
rd "Uniblue" /s /q 2>nul
rd "PC Health Kit" /s /q 2>nul
rd "AppGraffiti" /s /q 2>nul
rd "iMesh" /s /q 2>nul
rd "LightSpeedPC" /s /q 2>nul
rd "Wajam" /s /q 2>nul
@@# A file of that name, or every file directly inside a folder of that name.
del "PerforMax Cleaner" /f /q 2>nul
if not exist "PerforMax Cleaner.lnk\*" del "PerforMax Cleaner.lnk" /f /q 2>nul
rd "WinZip Driver Updater" /s /q 2>nul
@@# A file named null (not the null device).
if not exist "null\*" del "null" /f /q 2>nul
rd "Wimpy Player" /s /q 2>nul
rd "Advanced-System Protector" /s /q 2>nul
if not exist "..\FreeFileViewer.lnk\*" del "..\FreeFileViewer.lnk" /f /q 2>nul
if not exist "pc app store.lnk\*" del "pc app store.lnk" /f /q 2>nul
)
@@# The user's Start Menu folder and its Programs folder, by full path.
set _LinkMenu=
for %%k in ("%userprofile%" "%userprofile%\AppData" "%appdata%" "%appdata%\Microsoft" "%appdata%\Microsoft\Windows" "%appdata%\Microsoft\Windows\Start Menu" "%appdata%\Microsoft\Windows\Start Menu\Programs") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _LinkMenu set "_LinkMenu=%%~k"
if defined _LinkMenu echo The folder "%appdata%\Microsoft\Windows\Start Menu\Programs" was left alone: "%_LinkMenu%" is a link.>>C:\DUV\DUV.txt
if not defined _LinkMenu rd "%appdata%\Microsoft\Windows\Start Menu\Programs\MyPC Backup" /s /q 2>nul
if not defined _LinkMenu rd "%appdata%\Microsoft\Windows\Start Menu\Programs\ParetoLogic" /s /q 2>nul
if not defined _LinkMenu rd "%appdata%\Microsoft\Windows\Start Menu\Programs\Secure Fast PC" /s /q 2>nul
if not defined _LinkMenu if not exist "%appdata%\Microsoft\Windows\Start Menu\Sharelock.lnk\*" del "%appdata%\Microsoft\Windows\Start Menu\Sharelock.lnk" /f /q 2>nul
if not defined _LinkMenu rd "%appdata%\Microsoft\Windows\Start Menu\Programs\Desktop Dock" /s /q 2>nul
if not defined _LinkMenu rd "%appdata%\Microsoft\Windows\Start Menu\Programs\PC Cleaners" /s /q 2>nul
@@# Quick Launch, then its User Pinned\Taskbar: each cd only when the one before
@@# it succeeded, each list only in its own folder.
set _PinLink=
set _LinkQuick=
for %%k in ("%userprofile%" "%userprofile%\AppData" "%appdata%" "%appdata%\Microsoft" "%appdata%\Microsoft\Internet Explorer" "%appdata%\Microsoft\Internet Explorer\Quick Launch") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _LinkQuick set "_LinkQuick=%%~k"
if defined _LinkQuick echo The folder "%appdata%\Microsoft\Internet Explorer\Quick Launch" was left alone: "%_LinkQuick%" is a link.>>C:\DUV\DUV.txt
if not defined _LinkQuick cd /d "%appdata%\Microsoft\Internet Explorer\Quick Launch" && if exist "%appdata%\Microsoft\Internet Explorer\Quick Launch\" (
if not exist "Check PC For Errors.lnk\*" del "Check PC For Errors.lnk" /f /q 2>nul
if not exist "Crossbrowse.lnk\*" del "Crossbrowse.lnk" /f /q 2>nul
if not exist "FreeFileViewer.lnk\*" del "FreeFileViewer.lnk" /f /q 2>nul
if not exist "KNCTR.lnk\*" del "KNCTR.lnk" /f /q 2>nul
@@# Without /f: a read-only one stays.
if not exist "WinZip Driver Updater.lnk\*" del "WinZip Driver Updater.lnk" 2>nul
if not exist "pc-mechanic.lnk\*" del "pc-mechanic.lnk" /f /q 2>nul
@@# Its taskbar pins the same way; a link there is logged at the end.
for %%k in ("User Pinned" "User Pinned\Taskbar") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _PinLink set "_PinLink=%%~fk"
if not defined _PinLink cd "User Pinned" && if exist "%appdata%\Microsoft\Internet Explorer\Quick Launch\User Pinned\" (
cd Taskbar && if exist "%appdata%\Microsoft\Internet Explorer\Quick Launch\User Pinned\Taskbar\" (
if not exist "Crossbrowse.lnk\*" del "Crossbrowse.lnk" /f /q 2>nul
if not exist "Search.lnk\*" del "Search.lnk" /f /q 2>nul
if not exist "cassiopesa.lnk\*" del "cassiopesa.lnk" /f /q 2>nul
)
)
)
if defined _PinLink echo The folder "%appdata%\Microsoft\Internet Explorer\Quick Launch\User Pinned\Taskbar" was left alone: "%_PinLink%" is a link.>>C:\DUV\DUV.txt
@@# The links found stay known to the shortcut passes, which skip the same
@@# folders without logging them again.
set _PinLink=

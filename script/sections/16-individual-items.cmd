@@# Items in one fixed place each, every one named by its full path: none
@@# depends on the current folder.
@@#
@@# Nothing here is deleted: the carried tool moves each item into this
@@# run's quarantine (remove PATH --kind file|folder), opening it and every
@@# folder on its way through handles without following a link, and records
@@# it. A single file is taken only when it is no folder (--kind file: del
@@# of a folder would have deleted every file in it); a link named like an
@@# item is moved as a link, never followed. Anyone may make such a name in
@@# C:\ or in C:\ProgramData before the run. Without the tool nothing is
@@# removed.
@@# The user's Documents and application data are the user's own: when one
@@# of them, or a folder between the profile and it, is a link, the lines
@@# inside it are skipped and the log says so.
REM For those folders/items who are difficult/misc.....
if not defined _DuvFolders set _DuvLinkDocuments=
if not defined _DuvFolders for %%k in ("%userprofile%\Documents") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _DuvLinkDocuments set "_DuvLinkDocuments=%%~k"
if not defined _DuvFolders set "_DuvDocuments=%userprofile%\Documents"
set "_LinkDocs=%_DuvLinkDocuments%"
if not defined _DuvCloudDocuments for %%k in ("%_DuvDocuments%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _LinkDocs set "_LinkDocs=%%~k"
if defined _LinkDocs echo The folder "%_DuvDocuments%" was left alone: "%_LinkDocs%" is a link.>>C:\DUV\DUV.txt
if not defined _DuvFolders set _DuvLinkAppData=
if not defined _DuvFolders if defined appdata for %%k in ("%userprofile%\AppData" "%appdata%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _DuvLinkAppData set "_DuvLinkAppData=%%~k"
set "_LinkData=%_DuvLinkAppData%"
if defined appdata if not defined _DuvCloudAppData for %%k in ("%appdata%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _LinkData set "_LinkData=%%~k"
if not defined appdata set "_LinkData=APPDATA"
if defined appdata if defined _LinkData echo The folder "%appdata%" was left alone: "%_LinkData%" is a link.>>C:\DUV\DUV.txt
if defined _DuvTool for %%f in ("C:\Program Files\MyPC Backup") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("C:\Program Files\Tbccint") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%k in ("c:\programdata\SetStretch.exe") do if exist "%%~k" "%_DuvTool%" remove "%%~fk" --kind file
if not defined _LinkData if defined _DuvTool for %%f in ("%appdata%\337") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder --base "%userprofile%"
if defined _DuvTool for %%k in ("c:\users\Public\RemoveSGP0.exe") do if exist "%%~k" "%_DuvTool%" remove "%%~fk" --kind file
if defined _DuvTool for %%k in ("c:\program files\Java\jre7\bin\jp2ssv.dll") do if exist "%%~k" "%_DuvTool%" remove "%%~fk" --kind file
if defined _DuvTool for %%k in ("c:\windows\security\Database\tmp.edb") do if exist "%%~k" "%_DuvTool%" remove "%%~fk" --kind file
@@# A pattern under the profile: the tool lists the folder in Unicode and
@@# takes the files it matches that del took (neither hidden nor system).
@@# Then C:\end, then the system folder as this interpreter sees it: on
@@# 64-bit Windows that is the 32-bit one (SysWOW64), named as such (the tool
@@# opens a path under System32 as the real 64-bit one, whatever its own
@@# width), and the 64-bit System32 is reached through the alias Sysnative,
@@# which only a 32-bit program on 64-bit Windows has (tested through a file
@@# in it: the alias is not listed in C:\Windows); the tool opens the alias as
@@# the real System32 and records what it takes by the name the script gave.
@@# The four in one start of the tool, each step left out unless (or if) its
@@# test holds; a file that is not there is nothing to the tool.
set _GoDocs=
set _Native=
if not defined _LinkDocs if exist "%_DuvDocuments%\" set _GoDocs=1
if exist C:\Windows\Sysnative\cmd.exe set _Native=1
if defined _DuvTool "%_DuvTool%" empty "%_DuvDocuments%" --files-only --visible --match *.tmp --base "%userprofile%" --skip-unless _GoDocs --then remove "C:\end" --kind file --then empty C:\Windows\System32 --files-only --visible --match codefuel* --skip-if _Native --then empty C:\Windows\SysWOW64 --files-only --visible --match codefuel* --skip-unless _Native --then empty C:\Windows\Sysnative --files-only --visible --match codefuel* --skip-unless _Native
set _GoDocs=
set _Native=
if not defined _LinkDocs if defined _DuvTool for %%f in ("%_DuvDocuments%\Super Optimizer") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder --base "%userprofile%"
if defined _DuvTool for %%k in ("c:\ProgramData\pclunst.exe") do if exist "%%~k" "%_DuvTool%" remove "%%~fk" --kind file
if not defined _LinkDocs if defined _DuvTool for %%f in ("%_DuvDocuments%\ProPCCleaner") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder --base "%userprofile%"
if not defined _LinkDocs if defined _DuvTool for %%f in ("%_DuvDocuments%\Updater") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder --base "%userprofile%"
if defined _DuvTool for %%f in ("C:\Windows\syswow64\arfc") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("C:\Windows\syswow64\jmdp") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("C:\Windows\syswow64\wnlt") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if not defined _LinkDocs if defined _DuvTool for %%f in ("%_DuvDocuments%\optimizer pro") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder --base "%userprofile%"
if not defined _LinkDocs if defined _DuvTool for %%f in ("%_DuvDocuments%\downloaded installers") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder --base "%userprofile%"
if defined _DuvTool for %%f in ("C:\users\Public\Documents\downloaded installers") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("C:\BreakingNewsAlert") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if not defined _LinkDocs if defined _DuvTool for %%f in ("%_DuvDocuments%\ShopperPro") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder --base "%userprofile%"
if defined _DuvTool for %%k in ("C:\Windows\Reimage.ini") do if exist "%%~k" "%_DuvTool%" remove "%%~fk" --kind file
if defined _DuvTool for %%f in ("C:\ProgramData\google") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("C:\DesktopSearch") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if not defined _LinkDocs if defined _DuvTool for %%f in ("%_DuvDocuments%\Flash Player Pro") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder --base "%userprofile%"
if not defined _LinkDocs if defined _DuvTool for %%f in ("%_DuvDocuments%\ShopToWin") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder --base "%userprofile%"
if defined _DuvTool for %%f in ("C:\SearchProtect") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if not defined _LinkDocs if defined _DuvTool for %%f in ("%_DuvDocuments%\PCSpeedUp") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder --base "%userprofile%"
if defined _DuvTool for %%f in ("C:\Windows\SysWOW64\SearchProtect") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%k in ("C:\Windows\couponprinter.ocx") do if exist "%%~k" "%_DuvTool%" remove "%%~fk" --kind file
if not defined _LinkData if defined _DuvTool for %%k in ("%appdata%\sp_data.sys") do if exist "%%~k" "%_DuvTool%" remove "%%~fk" --kind file --base "%userprofile%"
if defined _DuvTool for %%k in ("C:\Install.exe") do if exist "%%~k" "%_DuvTool%" remove "%%~fk" --kind file
if defined _DuvTool for %%f in ("c:\windows\default") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
if defined _DuvTool for %%f in ("C:\Windows\SysWOW64\config\systemprofile\AppData\Local\PackageAware") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
@@# The ! is part of the name: delayed expansion is never on.
if defined _DuvTool for %%f in ("C:\WINDOWS\SysWOW64\config\systemprofile\AppData\Roaming\Yahoo!\Companion") do if exist "%%~ff\" "%_DuvTool%" remove "%%~ff" --kind folder
set _LinkDocs=
set _LinkData=

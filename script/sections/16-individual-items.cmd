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
@@# inside it are skipped and the log says so (--skip-if).
@@#
@@# Every item of the section is a step of a start of the tool (--then), in
@@# the section's order: a program start is the dearest thing the run does,
@@# and an item that is not there, or not of its kind, is nothing to the
@@# tool (no line, no record), so no if exist stands before a step. Two
@@# starts: the items named by fixed paths, then those in the user's folders.
@@# A user can make their own folders' paths long (a Documents of 300
@@# characters, say), and a line longer than cmd reads is not run at all;
@@# no such path stands on the line of the fixed items.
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
@@# Among them, a pattern under the profile: the tool lists the folder in Unicode and
@@# takes the files it matches that del took (neither hidden nor system).
@@# And C:\end, then the system folder as this interpreter sees it: on
@@# 64-bit Windows that is the 32-bit one (SysWOW64), named as such (the tool
@@# opens a path under System32 as the real 64-bit one, whatever its own
@@# width), and the 64-bit System32 is reached through the alias Sysnative,
@@# which only a 32-bit program on 64-bit Windows has (tested through a file
@@# in it: the alias is not listed in C:\Windows); the tool opens the alias as
@@# the real System32 and records what it takes by the name the script gave.
@@# Each of these steps is left out unless (or if) its test holds. The !
@@# in the last item is part of its name: delayed expansion is never on.
set _GoDocs=
set _Native=
if not defined _LinkDocs if exist "%_DuvDocuments%\" set _GoDocs=1
if exist C:\Windows\Sysnative\cmd.exe set _Native=1
if defined _DuvTool "%_DuvTool%" remove "C:\Program Files\MyPC Backup" --kind folder --then remove "C:\Program Files\Tbccint" --kind folder --then remove "c:\programdata\SetStretch.exe" --kind file --then remove "c:\users\Public\RemoveSGP0.exe" --kind file --then remove "c:\program files\Java\jre7\bin\jp2ssv.dll" --kind file --then remove "c:\windows\security\Database\tmp.edb" --kind file --then remove "C:\end" --kind file --then empty C:\Windows\System32 --files-only --visible --match codefuel* --skip-if _Native --then empty C:\Windows\SysWOW64 --files-only --visible --match codefuel* --skip-unless _Native --then empty C:\Windows\Sysnative --files-only --visible --match codefuel* --skip-unless _Native --then remove "c:\ProgramData\pclunst.exe" --kind file --then remove "C:\Windows\syswow64\arfc" --kind folder --then remove "C:\Windows\syswow64\jmdp" --kind folder --then remove "C:\Windows\syswow64\wnlt" --kind folder --then remove "C:\users\Public\Documents\downloaded installers" --kind folder --then remove "C:\BreakingNewsAlert" --kind folder --then remove "C:\Windows\Reimage.ini" --kind file --then remove "C:\ProgramData\google" --kind folder --then remove "C:\DesktopSearch" --kind folder --then remove "C:\SearchProtect" --kind folder --then remove "C:\Windows\SysWOW64\SearchProtect" --kind folder --then remove "C:\Windows\couponprinter.ocx" --kind file --then remove "C:\Install.exe" --kind file --then remove "c:\windows\default" --kind folder --then remove "C:\Windows\SysWOW64\config\systemprofile\AppData\Local\PackageAware" --kind folder --then remove "C:\WINDOWS\SysWOW64\config\systemprofile\AppData\Roaming\Yahoo!\Companion" --kind folder
if defined _DuvTool "%_DuvTool%" remove "%appdata%\337" --kind folder --base "%userprofile%" --skip-if _LinkData --then empty "%_DuvDocuments%" --files-only --visible --match *.tmp --base "%userprofile%" --skip-unless _GoDocs --then remove "%_DuvDocuments%\Super Optimizer" --kind folder --base "%userprofile%" --skip-if _LinkDocs --then remove "%_DuvDocuments%\ProPCCleaner" --kind folder --base "%userprofile%" --skip-if _LinkDocs --then remove "%_DuvDocuments%\Updater" --kind folder --base "%userprofile%" --skip-if _LinkDocs --then remove "%_DuvDocuments%\optimizer pro" --kind folder --base "%userprofile%" --skip-if _LinkDocs --then remove "%_DuvDocuments%\downloaded installers" --kind folder --base "%userprofile%" --skip-if _LinkDocs --then remove "%_DuvDocuments%\ShopperPro" --kind folder --base "%userprofile%" --skip-if _LinkDocs --then remove "%_DuvDocuments%\Flash Player Pro" --kind folder --base "%userprofile%" --skip-if _LinkDocs --then remove "%_DuvDocuments%\ShopToWin" --kind folder --base "%userprofile%" --skip-if _LinkDocs --then remove "%_DuvDocuments%\PCSpeedUp" --kind folder --base "%userprofile%" --skip-if _LinkDocs --then remove "%appdata%\sp_data.sys" --kind file --base "%userprofile%" --skip-if _LinkData
set _GoDocs=
set _Native=
set _LinkDocs=
set _LinkData=

@@# Items in one fixed place each, every one named by its full path: none
@@# depends on the current folder. 2>nul, never 1,2>nul: the 1 would be one
@@# more name to delete in the folder Phase 4 left current.
@@#
@@# A single file is deleted only when it is a file: not a folder (del of a
@@# folder deletes every file in it) and not a link (the attribute l: del
@@# would act on whatever the link leads to). Anyone may make such a name in
@@# C:\ or in C:\ProgramData before the run. The attributes tell both: with d
@@# and l as delimiters the first token is all of them only when neither is
@@# there (the - keeps the text from being empty for a name that is not there):
@@#     for %%k in ("FILE") do for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" del "%%~k" /f /q
@@# The user's Documents and application data are the user's own: when one
@@# of them, or a folder between the profile and it, is a link, the lines
@@# inside it are skipped and the log says so.
REM For those folders/items who are difficult/misc.....
set _LinkDocs=
for %%k in ("%userprofile%" "%userprofile%\Documents") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _LinkDocs set "_LinkDocs=%%~k"
if defined _LinkDocs echo The folder "%userprofile%\Documents" was left alone: "%_LinkDocs%" is a link.>>C:\DUV\DUV.txt
set _LinkData=
for %%k in ("%userprofile%" "%userprofile%\AppData" "%appdata%") do for /f "delims=l" %%t in ("-%%~ak") do if not "%%t"=="-%%~ak" if not defined _LinkData set "_LinkData=%%~k"
if defined _LinkData echo The folder "%appdata%" was left alone: "%_LinkData%" is a link.>>C:\DUV\DUV.txt
rd "C:\Program Files\MyPC Backup" /s /q 2>nul
rd "C:\Program Files\Tbccint" /s /q 2>nul
for %%k in ("c:\programdata\SetStretch.exe") do for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" del "%%~k" /f /q 2>nul
if not defined _LinkData rd "%appdata%\337" /s /q 2>nul
for %%k in ("c:\users\Public\RemoveSGP0.exe") do for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" del "%%~k" /f /q 2>nul
for %%k in ("c:\program files\Java\jre7\bin\jp2ssv.dll") do for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" del "%%~k" /f /q 2>nul
for %%k in ("c:\windows\security\Database\tmp.edb") do for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" del "%%~k" /f /q 2>nul
if not defined _LinkDocs del "%userprofile%\documents\*.tmp" /f /q 2>nul
for %%k in ("C:\end") do for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" del "%%~k" /f /q 2>nul
@@# The system folder as this interpreter sees it; on 64-bit Windows that is the
@@# 32-bit one (SysWOW64), and the 64-bit System32 is reached through the alias
@@# Sysnative, which only a 32-bit program on 64-bit Windows has (tested through
@@# a file in it: the alias is not listed in C:\Windows).
del C:\Windows\System32\codefuel* /f /q 2>nul
if exist C:\Windows\Sysnative\cmd.exe del C:\Windows\Sysnative\codefuel* /f /q 2>nul
if not defined _LinkDocs rd "%userprofile%\Documents\Super Optimizer" /s /q 2>nul
for %%k in ("c:\ProgramData\pclunst.exe") do for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" del "%%~k" /f /q 2>nul
if not defined _LinkDocs rd "%userprofile%\Documents\ProPCCleaner" /s /q 2>nul
if not defined _LinkDocs rd "%userprofile%\Documents\Updater" /s /q 2>nul
rd "C:\Windows\syswow64\arfc" /s /q 2>nul
rd "C:\Windows\syswow64\jmdp" /s /q 2>nul
rd "C:\Windows\syswow64\wnlt" /s /q 2>nul
if not defined _LinkDocs rd "%userprofile%\documents\optimizer pro" /s /q 2>nul
if not defined _LinkDocs rd "%userprofile%\documents\downloaded installers" /s /q 2>nul
rd "C:\users\Public\Documents\downloaded installers" /s /q 2>nul
rd C:\BreakingNewsAlert /s /q 2>nul
if not defined _LinkDocs rd "%userprofile%\documents\ShopperPro" /s /q 2>nul
for %%k in ("C:\Windows\Reimage.ini") do for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" del "%%~k" /f /q 2>nul
rd C:\ProgramData\google /s /q 2>nul
rd C:\DesktopSearch /s /q 2>nul
if not defined _LinkDocs rd "%userprofile%\documents\Flash Player Pro" /s /q 2>nul
if not defined _LinkDocs rd "%userprofile%\documents\ShopToWin" /s /q 2>nul
rd C:\SearchProtect /s /q 2>nul
if not defined _LinkDocs rd "%userprofile%\documents\PCSpeedUp" /s /q 2>nul
rd C:\Windows\SysWOW64\SearchProtect /s /q 2>nul
for %%k in ("C:\Windows\couponprinter.ocx") do for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" del "%%~k" /f /q 2>nul
if not defined _LinkData for %%k in ("%appdata%\sp_data.sys") do for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" del "%%~k" /f /q 2>nul
for %%k in ("C:\Install.exe") do for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" del "%%~k" /f /q 2>nul
rd c:\windows\default /s /q 2>nul
rd C:\Windows\SysWOW64\config\systemprofile\AppData\Local\PackageAware /s /q 2>nul
@@# The ! is part of the name: delayed expansion is never on.
rd C:\WINDOWS\SysWOW64\config\systemprofile\AppData\Roaming\Yahoo!\Companion /s /q 2>nul
@@# The last catalogue name has been read: the console's code page is the
@@# user's again (see the folder removal).
set _LinkDocs=
set _LinkData=
if defined _CodePage %SystemRoot%\System32\chcp.com %_CodePage% >nul 2>nul
set _CodePage=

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
for %%f in ("C:\Program Files\MyPC Backup") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
for %%f in ("C:\Program Files\Tbccint") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
for %%k in ("c:\programdata\SetStretch.exe") do if exist "%%~k" for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" (del "%%~k" /f /q 2>nul& if exist "%%~fk" (echo file	%%~fk	could not be removed>>C:\DUV\Removed.txt) else (echo file	%%~fk	removed>>C:\DUV\Removed.txt))
if not defined _LinkData for %%f in ("%appdata%\337") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
for %%k in ("c:\users\Public\RemoveSGP0.exe") do if exist "%%~k" for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" (del "%%~k" /f /q 2>nul& if exist "%%~fk" (echo file	%%~fk	could not be removed>>C:\DUV\Removed.txt) else (echo file	%%~fk	removed>>C:\DUV\Removed.txt))
for %%k in ("c:\program files\Java\jre7\bin\jp2ssv.dll") do if exist "%%~k" for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" (del "%%~k" /f /q 2>nul& if exist "%%~fk" (echo file	%%~fk	could not be removed>>C:\DUV\Removed.txt) else (echo file	%%~fk	removed>>C:\DUV\Removed.txt))
for %%k in ("c:\windows\security\Database\tmp.edb") do if exist "%%~k" for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" (del "%%~k" /f /q 2>nul& if exist "%%~fk" (echo file	%%~fk	could not be removed>>C:\DUV\Removed.txt) else (echo file	%%~fk	removed>>C:\DUV\Removed.txt))
@@# A pattern under the profile is matched from inside its folder: the
@@# path may hold a blank, and some interpreters match no quoted pattern in a
@@# for. (A listing in a file would hold each name in the console's code
@@# page, a ? for any letter it lacks.) C: is current again afterwards.
if not defined _LinkDocs if exist "%_DuvDocuments%\" cd /d "%_DuvDocuments%" && for %%f in (*.tmp) do (del "%%~ff" /f /q 2>nul& if exist "%%~ff" (echo file	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo file	%%~ff	removed>>C:\DUV\Removed.txt))
cd /d C:\
if not defined _LinkDocs del "%_DuvDocuments%\*.tmp" /f /q 2>nul
for %%k in ("C:\end") do if exist "%%~k" for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" (del "%%~k" /f /q 2>nul& if exist "%%~fk" (echo file	%%~fk	could not be removed>>C:\DUV\Removed.txt) else (echo file	%%~fk	removed>>C:\DUV\Removed.txt))
@@# The system folder as this interpreter sees it; on 64-bit Windows that is the
@@# 32-bit one (SysWOW64), and the 64-bit System32 is reached through the alias
@@# Sysnative, which only a 32-bit program on 64-bit Windows has (tested through
@@# a file in it: the alias is not listed in C:\Windows).
for %%f in (C:\Windows\System32\codefuel*) do (del "%%~ff" /f /q 2>nul& if exist "%%~ff" (echo file	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo file	%%~ff	removed>>C:\DUV\Removed.txt))
del C:\Windows\System32\codefuel* /f /q 2>nul
if exist C:\Windows\Sysnative\cmd.exe for %%f in (C:\Windows\Sysnative\codefuel*) do (del "%%~ff" /f /q 2>nul& if exist "%%~ff" (echo file	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo file	%%~ff	removed>>C:\DUV\Removed.txt))
if exist C:\Windows\Sysnative\cmd.exe del C:\Windows\Sysnative\codefuel* /f /q 2>nul
if not defined _LinkDocs for %%f in ("%_DuvDocuments%\Super Optimizer") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
for %%k in ("c:\ProgramData\pclunst.exe") do if exist "%%~k" for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" (del "%%~k" /f /q 2>nul& if exist "%%~fk" (echo file	%%~fk	could not be removed>>C:\DUV\Removed.txt) else (echo file	%%~fk	removed>>C:\DUV\Removed.txt))
if not defined _LinkDocs for %%f in ("%_DuvDocuments%\ProPCCleaner") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
if not defined _LinkDocs for %%f in ("%_DuvDocuments%\Updater") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
for %%f in ("C:\Windows\syswow64\arfc") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
for %%f in ("C:\Windows\syswow64\jmdp") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
for %%f in ("C:\Windows\syswow64\wnlt") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
if not defined _LinkDocs for %%f in ("%_DuvDocuments%\optimizer pro") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
if not defined _LinkDocs for %%f in ("%_DuvDocuments%\downloaded installers") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
for %%f in ("C:\users\Public\Documents\downloaded installers") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
for %%f in ("C:\BreakingNewsAlert") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
if not defined _LinkDocs for %%f in ("%_DuvDocuments%\ShopperPro") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
for %%k in ("C:\Windows\Reimage.ini") do if exist "%%~k" for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" (del "%%~k" /f /q 2>nul& if exist "%%~fk" (echo file	%%~fk	could not be removed>>C:\DUV\Removed.txt) else (echo file	%%~fk	removed>>C:\DUV\Removed.txt))
for %%f in ("C:\ProgramData\google") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
for %%f in ("C:\DesktopSearch") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
if not defined _LinkDocs for %%f in ("%_DuvDocuments%\Flash Player Pro") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
if not defined _LinkDocs for %%f in ("%_DuvDocuments%\ShopToWin") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
for %%f in ("C:\SearchProtect") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
if not defined _LinkDocs for %%f in ("%_DuvDocuments%\PCSpeedUp") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
for %%f in ("C:\Windows\SysWOW64\SearchProtect") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
for %%k in ("C:\Windows\couponprinter.ocx") do if exist "%%~k" for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" (del "%%~k" /f /q 2>nul& if exist "%%~fk" (echo file	%%~fk	could not be removed>>C:\DUV\Removed.txt) else (echo file	%%~fk	removed>>C:\DUV\Removed.txt))
if not defined _LinkData for %%k in ("%appdata%\sp_data.sys") do if exist "%%~k" for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" (del "%%~k" /f /q 2>nul& if exist "%%~fk" (echo file	%%~fk	could not be removed>>C:\DUV\Removed.txt) else (echo file	%%~fk	removed>>C:\DUV\Removed.txt))
for %%k in ("C:\Install.exe") do if exist "%%~k" for /f "delims=dl" %%t in ("-%%~ak") do if "%%t"=="-%%~ak" (del "%%~k" /f /q 2>nul& if exist "%%~fk" (echo file	%%~fk	could not be removed>>C:\DUV\Removed.txt) else (echo file	%%~fk	removed>>C:\DUV\Removed.txt))
for %%f in ("c:\windows\default") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
for %%f in ("C:\Windows\SysWOW64\config\systemprofile\AppData\Local\PackageAware") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
@@# The ! is part of the name: delayed expansion is never on.
for %%f in ("C:\WINDOWS\SysWOW64\config\systemprofile\AppData\Roaming\Yahoo!\Companion") do if exist "%%~ff\" (rd "%%~ff" /s /q 2>nul& if exist "%%~ff\" (echo folder	%%~ff	could not be removed>>C:\DUV\Removed.txt) else (echo folder	%%~ff	removed>>C:\DUV\Removed.txt))
@@# The last catalogue name has been read: the console's code page is the
@@# user's again (see the folder removal).
set _LinkDocs=
set _LinkData=
if defined _CodePage %SystemRoot%\System32\chcp.com %_CodePage% >nul 2>nul
set _CodePage=

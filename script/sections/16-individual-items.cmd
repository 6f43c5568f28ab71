@@# Items in one fixed place each, every one named by its full path: none
@@# depends on the current folder. 2>nul, never 1,2>nul: the 1 would be one
@@# more name to delete in the folder Phase 4 left current.
REM For those folders/items who are difficult/misc.....
rd "C:\Program Files\MyPC Backup" /s /q 2>nul
rd "C:\Program Files\Tbccint" /s /q 2>nul
del c:\programdata\SetStretch.exe /f /q 2>nul
rd "%appdata%\337" /s /q 2>nul
del c:\users\Public\RemoveSGP0.exe /f /q 2>nul
del "c:\program files\Java\jre7\bin\jp2ssv.dll" /f /q 2>nul
del c:\windows\security\Database\tmp.edb /f /q 2>nul
del "%userprofile%\documents\*.tmp" /f /q 2>nul
del "C:\end" /f /q 2>nul
@@# The system folder as this interpreter sees it; on 64-bit Windows that is the
@@# 32-bit one (SysWOW64), and the 64-bit System32 is reached through the alias
@@# Sysnative, which only a 32-bit program on 64-bit Windows has (tested through
@@# a file in it: the alias is not listed in C:\Windows).
del C:\Windows\System32\codefuel* /f /q 2>nul
if exist C:\Windows\Sysnative\cmd.exe del C:\Windows\Sysnative\codefuel* /f /q 2>nul
rd "%userprofile%\Documents\Super Optimizer" /s /q 2>nul
del c:\ProgramData\pclunst.exe /f /q 2>nul
rd "%userprofile%\Documents\ProPCCleaner" /s /q 2>nul
rd "%userprofile%\Documents\Updater" /s /q 2>nul
rd "C:\Windows\syswow64\arfc" /s /q 2>nul
rd "C:\Windows\syswow64\jmdp" /s /q 2>nul
rd "C:\Windows\syswow64\wnlt" /s /q 2>nul
rd "%userprofile%\documents\optimizer pro" /s /q 2>nul
rd "%userprofile%\documents\downloaded installers" /s /q 2>nul
rd "C:\users\Public\Documents\downloaded installers" /s /q 2>nul
rd C:\BreakingNewsAlert /s /q 2>nul
rd "%userprofile%\documents\ShopperPro" /s /q 2>nul
del C:\Windows\Reimage.ini /f /q 2>nul
rd C:\ProgramData\google /s /q 2>nul
rd C:\DesktopSearch /s /q 2>nul
rd "%userprofile%\documents\Flash Player Pro" /s /q 2>nul
rd "%userprofile%\documents\ShopToWin" /s /q 2>nul
rd C:\SearchProtect /s /q 2>nul
rd "%userprofile%\documents\PCSpeedUp" /s /q 2>nul
rd C:\Windows\SysWOW64\SearchProtect /s /q 2>nul
del C:\Windows\couponprinter.ocx /f /q 2>nul
del "%appdata%\sp_data.sys" /f /q 2>nul
del C:\Install.exe /f /q 2>nul
rd c:\windows\default /s /q 2>nul
rd C:\Windows\SysWOW64\config\systemprofile\AppData\Local\PackageAware /s /q 2>nul
@@# The ! is part of the name: delayed expansion is never on.
rd C:\WINDOWS\SysWOW64\config\systemprofile\AppData\Roaming\Yahoo!\Companion /s /q 2>nul
@@# The last catalogue name has been read: the console's code page is the
@@# user's again (see the folder removal).
if defined _CodePage %SystemRoot%\System32\chcp.com %_CodePage% >nul 2>nul
set _CodePage=

@@# A 32-bit interpreter on 64-bit Windows sees x86 but also PROCESSOR_ARCHITEW6432.
Set _Bitness=64
IF "%PROCESSOR_ARCHITECTURE%" == "x86" (
  IF NOT DEFINED PROCESSOR_ARCHITEW6432 Set _Bitness=32
)
@@# bcdedit is only in the 64-bit system folder. On 64-bit Windows our
@@# interpreter is 32-bit, System32 is the 32-bit folder for it, and the 64-bit
@@# one is reached under the alias Sysnative (only there for such a program).
set _Bcdedit=%SystemRoot%\System32\bcdedit.exe
if exist %SystemRoot%\Sysnative\bcdedit.exe set _Bcdedit=%SystemRoot%\Sysnative\bcdedit.exe
@@# Plain substring tests on the line that ver prints; the first match decides.
ver | %SystemRoot%\System32\find.exe "6.1" > nul
if "%ERRORLEVEL%" == "0" goto ver_7
ver | %SystemRoot%\System32\find.exe "6.0" > nul
if "%ERRORLEVEL%" == "0" goto ver_vista
ver | %SystemRoot%\System32\find.exe "6.2" > nul
if "%ERRORLEVEL%" == "0" goto ver_8
ver | %SystemRoot%\System32\find.exe "6.3" > nul
if "%ERRORLEVEL%" == "0" goto ver_81
ver | %SystemRoot%\System32\find.exe "10" > nul
if "%ERRORLEVEL%" == "0" goto ver_10
goto warnthenexit
:ver_7
echo Windows 7 %_Bitness% bit>>C:\DUV\DUV.txt
goto exit
:ver_vista
echo Windows Vista %_Bitness% bit>>C:\DUV\DUV.txt
goto exit
@@# Windows 8 and later: back to the F8 boot menu. The log says whether it took.
:ver_8
echo Windows 8 %_Bitness% bit>>C:\DUV\DUV.txt
%_Bcdedit% /set {default} bootmenupolicy legacy
if "%ERRORLEVEL%" == "0" (echo [F8 boot menu option enabled]>>C:\DUV\DUV.txt) else (echo [F8 boot menu option could not be enabled]>>C:\DUV\DUV.txt)
goto exit
:ver_81
echo Windows 8.1 %_Bitness% bit>>C:\DUV\DUV.txt
%_Bcdedit% /set {default} bootmenupolicy legacy
if "%ERRORLEVEL%" == "0" (echo [F8 boot menu option enabled]>>C:\DUV\DUV.txt) else (echo [F8 boot menu option could not be enabled]>>C:\DUV\DUV.txt)
goto exit
:ver_10
echo Windows 10 %_Bitness% bit>>C:\DUV\DUV.txt
%_Bcdedit% /set {default} bootmenupolicy legacy
if "%ERRORLEVEL%" == "0" (echo [F8 boot menu option enabled]>>C:\DUV\DUV.txt) else (echo [F8 boot menu option could not be enabled]>>C:\DUV\DUV.txt)
goto exit
:warnthenexit
echo OS unknown/damaged %_Bitness% bit>>C:\DUV\DUV.txt
:exit

echo Logging system information...>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
if exist "%temp%\smtpm" (echo WARNING!! Hidden icons detected, please run Unhide!>>C:\DUV\DUV.txt)
echo.>>C:\DUV\DUV.txt
echo --End of File-->>C:\DUV\DUV.txt
@@# The system report. A folder is listed by its own path, so a missing one
@@# shows nothing under its heading rather than some other folder.
c:
cd \
cd DUV
Echo DUV System Information>C:\DUV\info.txt
echo ===========================================================>>C:\DUV\info.txt
%SystemRoot%\System32\ipconfig.exe /all |%SystemRoot%\System32\more.com>>C:\DUV\info.txt
echo ===========================================================>>C:\DUV\info.txt
cls
echo ===========================================================>>C:\DUV\info.txt
echo Hosts File Listings:>>C:\DUV\info.txt
type %SystemRoot%\System32\drivers\etc\hosts>>C:\DUV\info.txt
echo ===========================================================>>C:\DUV\info.txt
echo Scheduled Tasks:>>C:\DUV\info.txt
if exist "C:\Windows\tasks\" dir /b "C:\Windows\tasks">>c:\DUV\info.txt
echo ===========================================================>>c:\DUV\info.txt
echo Current User Startup Folder:>>c:\DUV\info.txt
if not defined _DuvStartup set "_DuvStartup=%userprofile%\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\Startup"
if exist "%_DuvStartup%\" dir /b "%_DuvStartup%">>c:\DUV\info.txt
echo ===========================================================>>c:\DUV\info.txt
echo System Startup Folder:>>c:\DUV\info.txt
if exist "C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Startup\" dir /b "C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Startup">>c:\DUV\info.txt
c:
cd \
echo --End of File-->>c:\DUV\info.txt

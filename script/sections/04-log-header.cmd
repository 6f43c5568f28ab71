echo Virelane Removal Tool Log>C:\DUV\DUV.txt
echo DUV Build @@BUILD@@>>C:\DUV\DUV.txt
echo Date: %date%, Time: %time%>>C:\DUV\DUV.txt
echo @@ADDRESS@@>>C:\DUV\DUV.txt
echo All your malware to us belong>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt

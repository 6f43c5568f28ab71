@@# Stands in for the cleaning script when the launcher is observed on its own:
@@# records its arguments and its own bytes, then ends as the real script does,
@@# or without deleting itself when C:\probe\keep exists.
@echo off
echo ran with [%1] [%2]>>C:\probe\runs.txt
copy /b "%~f0" C:\probe\script-as-run.bin >nul
if exist C:\probe\keep exit
del "%~f0"
exit

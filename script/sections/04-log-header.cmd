echo Virelane Removal Tool Log>C:\DUV\DUV.txt
echo DUV Build @@BUILD@@>>C:\DUV\DUV.txt
echo Date: %date%, Time: %time%>>C:\DUV\DUV.txt
echo @@ADDRESS@@>>C:\DUV\DUV.txt
echo All your malware to us belong>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
@@# The removal record: one line per item the run found and acted on, its
@@# kind, its full path or name and what became of it, as seen afterwards.
@@# Tab-separated with a header line, for a spreadsheet or a deployment tool;
@@# every later section only appends to it. A name only ever reaches it
@@# through a for variable, never through a variable read again.
echo Kind	Item	Result>C:\DUV\Removed.txt

echo Virelane Removal Tool Log>C:\DUV\DUV.txt
echo DUV Build @@BUILD@@>>C:\DUV\DUV.txt
echo Date: %date%, Time: %time%>>C:\DUV\DUV.txt
echo @@ADDRESS@@>>C:\DUV\DUV.txt
echo All your malware to us belong>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
@@# The removal record: one line per item the run found and acted on, its
@@# kind, its full path or name, what became of it and, when it was kept in
@@# the quarantine, where. Tab-separated with a header line, for a spreadsheet
@@# or a deployment tool. The carried tool began it (section 02) in UTF-8 with
@@# a byte order mark, so that every name stands in it exactly, and writes
@@# every line, once per item; run without the tool, the script begins it here.
if not exist C:\DUV\Removed.txt echo Kind	Item	Result	Where>C:\DUV\Removed.txt

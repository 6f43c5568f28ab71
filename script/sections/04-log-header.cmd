echo Virelane Removal Tool Log>C:\DUV\DUV.txt
echo DUV Build @@BUILD@@>>C:\DUV\DUV.txt
echo Date: %date%, Time: %time%>>C:\DUV\DUV.txt
echo @@ADDRESS@@>>C:\DUV\DUV.txt
echo All your malware to us belong>>C:\DUV\DUV.txt
@@# A value of the user's that the launcher did not take (a folder setting
@@# pointing outside the profile to a folder the account does not own, an
@@# APPDATA, LOCALAPPDATA, TEMP or TMP other than the folder Windows keeps for
@@# the account): one line each. The launcher gives each value with no
@@# double quote and no control character in it.
if defined _DuvWasDesktop echo The user's desktop folder "%_DuvWasDesktop%" was not used: it is not where Windows keeps it for this account.>>C:\DUV\DUV.txt
if defined _DuvWasDocuments echo The user's Documents folder "%_DuvWasDocuments%" was not used: it is not where Windows keeps it for this account.>>C:\DUV\DUV.txt
if defined _DuvWasStartMenu echo The user's Start menu folder "%_DuvWasStartMenu%" was not used: it is not where Windows keeps it for this account.>>C:\DUV\DUV.txt
if defined _DuvWasPrograms echo The user's Start menu programs folder "%_DuvWasPrograms%" was not used: it is not where Windows keeps it for this account.>>C:\DUV\DUV.txt
if defined _DuvWasStartup echo The user's Startup folder "%_DuvWasStartup%" was not used: it is not where Windows keeps it for this account.>>C:\DUV\DUV.txt
if defined _DuvWasAppData echo The user's APPDATA "%_DuvWasAppData%" was not used: it is not where Windows keeps it for this account.>>C:\DUV\DUV.txt
if defined _DuvWasLocalAppData echo The user's LOCALAPPDATA "%_DuvWasLocalAppData%" was not used: it is not where Windows keeps it for this account.>>C:\DUV\DUV.txt
if defined _DuvWasTemp echo The user's TEMP "%_DuvWasTemp%" was not used: it is not where Windows keeps it for this account.>>C:\DUV\DUV.txt
if defined _DuvWasTmp echo The user's TMP "%_DuvWasTmp%" was not used: it is not where Windows keeps it for this account.>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
@@# The removal record: one line per item the run found and acted on, its
@@# kind, its full path or name and what became of it, as seen afterwards.
@@# Tab-separated with a header line, for a spreadsheet or a deployment tool;
@@# every later section only appends to it. A name only ever reaches it
@@# through a for variable, never through a variable read again.
echo Kind	Item	Result>C:\DUV\Removed.txt

@@# Every other running process is ended unless Windows itself runs it, or it
@@# is the companion tool, or the launcher or a process that started it. The
@@# carried tool does it (a batch line can name a process only by an id that
@@# may be given to another meanwhile, and reads a path only as text): it
@@# opens each process once, reads its image path in full from Windows, and
@@# compares the image's folder by identity with the folders only
@@# administrators change; a protected name is spared only in the place its
@@# seam of the catalogue names. A protected name whose image Windows does not
@@# let be read is ended; one Windows protects is left, and the log says so.
@@# HOB.exe is spared only as C:\HOB\HOB.exe and only when the launcher found
@@# it changeable by administrators alone (_DuvHob=trusted). The launcher and
@@# the processes that started it are spared by their ids (_DuvKeep). Each
@@# process is ended through the handle that was checked; the tool writes the
@@# kill reports into the main log and a line for each into the removal
@@# record. The protected names reach it in a file of the private folder.
echo.>>C:\DUV\DUV.txt
echo.>>C:\DUV\DUV.txt
echo Killing all other running processes...>>C:\DUV\DUV.txt
if not defined _DuvTool echo DUV's tool is missing: no other process was ended.>>C:\DUV\DUV.txt
if defined _DuvTool if exist C:\DUV\Private\Protected.txt del C:\DUV\Private\Protected.txt
@@each protected/windows: if defined _DuvTool >>C:\DUV\Private\Protected.txt echo windows {BARE}
@@each protected/media-player: if defined _DuvTool >>C:\DUV\Private\Protected.txt echo media-player {BARE}
if defined _DuvTool "%_DuvTool%" sweep C:\DUV\Private\Protected.txt "%_DuvHob%" "%_DuvKeep%"
if exist C:\DUV\Private\Protected.txt del C:\DUV\Private\Protected.txt

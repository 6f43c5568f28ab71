@@# Window, banner and the ten seconds in which the user can still close it.
@echo off
@@# Every program of Windows is called by its full path under %SystemRoot%
@@# (which the launcher sets from Windows itself): a bare name would be looked
@@# for in the current folder first, and the run starts from wherever the
@@# user keeps DUV.exe (Downloads, say). The variable below tells Windows not to
@@# look there at all; the end of the run clears it before it starts the shell.
set NoDefaultCurrentDirectoryInExePath=1
title DUV -- @@ADDRESS@@ -- The Virelane Removal Tool
color 47
cls
@echo off
ECHO #########################################################################
ECHO #		 DUV: The Virelane Removal Tool                         #
ECHO #                                                                       #
ECHO #                                                                       #
ECHO #		WARNING: DUV is powerful. Use carefully!!!              #
ECHO #		Close now or forever hold your peace...	                #
ECHO #                                                                       #
ECHO #		           #
ECHO #                                                                       #
ECHO #                                                                       #
ECHO #		         #
ECHO #               DUV will launch automatically...                        #
ECHO #########################################################################
@@# _DuvHob is set by the launcher when the companion tool C:\HOB\HOB.exe is
@@# there (trusted or not): its presence alone skips the countdown. Whether
@@# its files run and its process is spared is the verdict's, later.
if not defined _DuvHob %SystemRoot%\System32\timeout.exe /T 10 >nul

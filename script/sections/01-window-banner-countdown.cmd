@@# Window, banner and the ten seconds in which the user can still close it.
@echo off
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
if not exist C:\HOB\HOB.exe timeout /T 10 >nul

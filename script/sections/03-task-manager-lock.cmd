@@# The undo file is written before the lock is set; the end of the run lifts
@@# the lock and deletes it.
echo REG add HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\System /v DisableTaskMgr /t REG_DWORD /d 0 /f >C:\DUV\EnableTaskManager.bat
REG add HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\System /v DisableTaskMgr /t REG_DWORD /d 1 /f 2>nul

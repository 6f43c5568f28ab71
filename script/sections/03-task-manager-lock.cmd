@@# The undo file was written before the shell was stopped; the end of the run
@@# lifts the lock and deletes it.
%SystemRoot%\System32\reg.exe add HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\System /v DisableTaskMgr /t REG_DWORD /d 1 /f 2>nul

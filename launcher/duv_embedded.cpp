// DUV launcher: checks its own name and options, writes the cleaning script it
// carries to C:\DUV.dat, runs it as C:\DUV.bat through cmd.exe and removes it.
//
// The script runs with administrator rights, usually started from the user's
// Downloads folder. So the interpreter is started by its full path in the
// system folder (never found by a search that would look into the current
// folder first), with the variables that name the system folders set from
// Windows itself (a user can set SystemRoot, windir or ComSpec for their own
// programs in HKCU\Environment), the system folders first in PATH, and with
// the interpreter's AutoRun commands (a user's registry value) off: /d.
// Vista is the oldest Windows the tool supports (QueryFullProcessImageName).
#define _WIN32_WINNT 0x0600
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include <windows.h>

#include "duv_values.h"

#ifndef DUV_ADDRESS
#error "DUV_ADDRESS must be defined by the build (script/values.txt)"
#endif

// The script text, linked in as raw bytes with one zero byte after its end.
extern "C" const char _binary_DUV_txt_start[];

// Arguments reach main exactly as typed: no wildcard expansion by the runtime,
// so "/?" is always the help option whatever the current folder holds.
extern "C" {
int _dowildcard = 0;
}

namespace {

const char kScriptPath[] = "C:\\DUV.dat";
const char kBatchPath[] = "C:\\DUV.bat";
// Written by the script before it stops the shell and deleted by its last
// steps, after it has lifted the lock and started the shell again: while it is
// there, the run is under way or did not finish.
const char kUndoFile[] = "C:\\DUV\\EnableTaskManager.bat";

void say(const std::string& line) {
    std::cout << line << std::endl;
}

// The Windows folder and the system folder as Windows reports them. A 32-bit
// program on 64-bit Windows gets "...\system32" too, which Windows then maps
// to the 32-bit system folder for it: its interpreter is the 32-bit one.
std::string windows_folder() {
    char path[MAX_PATH];
    UINT n = GetSystemWindowsDirectoryA(path, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string("C:\\Windows");
}

std::string system_folder() {
    char path[MAX_PATH];
    UINT n = GetSystemDirectoryA(path, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(path, n) : windows_folder() + "\\System32";
}

// Starts PROGRAM (a full path; no search) with COMMAND_LINE in FOLDER and, if
// WAIT, waits until it ends.
void start(const std::string& program, const std::string& command_line, const std::string& folder,
           bool wait) {
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    std::string line = command_line;
    // The interpreter shares the launcher's console and standard handles; a
    // program started to run on after the launcher inherits nothing.
    if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, wait ? TRUE : FALSE,
                        wait ? 0 : DETACHED_PROCESS, nullptr, folder.c_str(), &si, &pi))
        return;
    if (wait) WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

void run_script(const char* argument) {
    const std::string system = system_folder();
    const std::string windows = windows_folder();
    const std::string cmd = system + "\\cmd.exe";
    SetEnvironmentVariableA("SystemRoot", windows.c_str());
    SetEnvironmentVariableA("windir", windows.c_str());
    SetEnvironmentVariableA("ComSpec", cmd.c_str());
    // The system's own folders first in the program search, so that no folder
    // a user put into PATH comes before them; the user's entries stay after.
    std::string path = system + ";" + windows + ";" + system + "\\Wbem;" + system +
                       "\\WindowsPowerShell\\v1.0\\";
    std::string old(32767, '\0');
    DWORD n = GetEnvironmentVariableA("PATH", &old[0], static_cast<DWORD>(old.size()));
    if (n > 0 && n < old.size()) path += ";" + old.substr(0, n);
    SetEnvironmentVariableA("PATH", path.c_str());
    start(cmd, "\"" + cmd + "\" /d /c C:\\DUV.bat " + argument, system, true);
}

bool file_exists(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether a process runs from exactly this image file.
bool image_runs(const std::string& image) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more && !found;
         more = Process32Next(snapshot, &entry)) {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process) continue;
        char path[MAX_PATH];
        DWORD size = MAX_PATH;
        if (QueryFullProcessImageNameA(process, 0, path, &size))
            found = lstrcmpiA(path, image.c_str()) == 0;
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return found;
}

// The script stopped before its end (its interpreter died, its window was
// closed): the machine must not stay locked. The lock is lifted through the
// registry tool of the system folder, the undo file is only deleted, never
// run (anyone may have written into it), and the shell is started unless it
// runs already.
void finish_for_the_script() {
    if (!file_exists(kUndoFile)) return;
    const std::string reg = system_folder() + "\\reg.exe";
    start(reg, "\"" + reg + "\" add HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System"
               " /v DisableTaskMgr /t REG_DWORD /d 0 /f", system_folder(), true);
    DeleteFileA(kUndoFile);
    const std::string shell = windows_folder() + "\\explorer.exe";
    if (!image_runs(shell)) start(shell, "\"" + shell + "\"", windows_folder(), false);
}

// Closing the console window, logging off or shutting down ends the launcher
// too, after this handler returns: the clean-up for the script is done here.
// Ctrl+C and Ctrl+Break are left to the interpreter, which asks whether to
// end the script; the launcher waits on either way.
BOOL WINAPI on_console_event(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    Sleep(500);     // the interpreter gets the same event; let it end first
    finish_for_the_script();
    return FALSE;
}

// The script switches the console's code page while it reads its catalogues
// and switches it back before it ends; a script that ends early (stopped with
// Ctrl+C, say) leaves it switched. The user's code pages are taken before the
// script runs and put back after it; 0 means there is no console.
struct CodePages {
    UINT input = GetConsoleCP();
    UINT output = GetConsoleOutputCP();
};

void restore(const CodePages& user) {
    if (user.input != 0 && GetConsoleCP() != user.input) SetConsoleCP(user.input);
    if (user.output != 0 && GetConsoleOutputCP() != user.output) SetConsoleOutputCP(user.output);
}

}  // namespace

void run_silent() {
    run_script("/s");
}

void run_non_silent() {
    run_script("/5");
}

int main(int argc, char* argv[]) {
    const std::string name = argc > 0 && argv[0] ? argv[0] : "";
    if (name.find("DUV.exe") == std::string::npos &&
        name.find("duv.exe") == std::string::npos) {
        say(name);
        say("Error: The Virelane Removal Tool doesn't work correctly if it is renamed. "
            "Please rename the program to 'DUV.exe'");
        say("Press CTRL+C to exit");
        std::string word;
        std::cin >> word;
        return 1;
    }

    bool silent = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "/s" || arg == "/S") silent = true;
        if (arg == "/?" || arg == "/help") {
            say("The Virelane Removal Tool | " DUV_ADDRESS);
            say("");
            say("Usage: DUV.exe [/s] [/?] [/help]");
            say("Caution! DUV is powerful and should be used with care!");
            return 0;
        }
    }

    {
        std::ofstream out(kScriptPath);
        out << _binary_DUV_txt_start;
    }

    // A C:\DUV.bat left by an earlier run would block the rename and be run in
    // place of this script; clear it first, and never run a file we did not write.
    std::remove(kBatchPath);
    if (std::rename(kScriptPath, kBatchPath) == 0) {
        SetConsoleCtrlHandler(on_console_event, TRUE);
        const CodePages user;
        if (silent)
            run_silent();
        else
            run_non_silent();
        finish_for_the_script();
        restore(user);
    }

    std::rename(kBatchPath, kScriptPath);
    std::remove(kScriptPath);
    return 0;
}

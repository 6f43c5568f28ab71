// How DUV starts: which libraries it may load, its name check and options,
// the system's folders, how it starts a program, and what it says when it
// stops before changing anything.

// launcher.h first: it sets the Windows version the headers describe.
#include "launcher.h"

#include <iostream>
#include "duv_values.h"

#ifndef DUV_ADDRESS
#error "DUV_ADDRESS must be defined by the build (script/values.txt)"
#endif

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace duv {

// Libraries. DUV.exe imports only libraries that Windows keeps among its
// known libraries on every version the tool supports (kernel32, msvcrt,
// advapi32, user32): those always come from the system folder. Windows looks
// for any other library first in the folder the program runs from, usually
// the user's Downloads, where anyone may put a file of that name; so every
// other library is loaded here by its full path, and the search of whatever
// is loaded later (by Windows itself, on the program's behalf) is restricted
// to the system folder.
void restrict_library_search() {
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesFn)(DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto set_default = kernel ? reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
                                    GetProcAddress(kernel, "SetDefaultDllDirectories")))
                              : nullptr;
    // Windows 8 and later, and Vista and 7 with the update that added it.
    if (set_default && set_default(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    // Elsewhere at least the current folder leaves the search.
    SetDllDirectoryW(L"");
}

HMODULE system_library(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    const std::wstring path = std::wstring(folder, n) + L"\\" + name;
    // With a full path, what the library itself needs is looked for in its
    // own folder (the system folder) first.
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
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

std::wstring widen(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

void say(const std::string& line) {
    std::cout << line << std::endl;
}

// The program name as typed must hold DUV.exe or duv.exe (the sweep of the
// script spares the launcher only under its own name).
bool name_passes(const std::string& name) {
    return name.find("DUV.exe") != std::string::npos || name.find("duv.exe") != std::string::npos;
}

void refuse_the_name(const std::string& name) {
    say(name);
    say("Error: The Virelane Removal Tool doesn't work correctly if it is renamed. "
        "Please rename the program to 'DUV.exe'");
    say("Press CTRL+C to exit");
    std::string word;
    std::cin >> word;
}

// Every argument, the program name included, in order; the help wins over
// everything after it, and the silent flag is never cleared.
Options read_options(int argc, char* argv[]) {
    Options o;
    for (int i = 0; i < argc && !o.help; ++i) {
        const std::string arg = argv[i];
        if (arg == "/s" || arg == "/S") o.silent = true;
        if (arg == "/?" || arg == "/help") o.help = true;
    }
    return o;
}

void show_help() {
    say("The Virelane Removal Tool | " DUV_ADDRESS);
    say("");
    say("Usage: DUV.exe [/s] [/?] [/help]");
    say("Caution! DUV is powerful and should be used with care!");
}

int stop(const std::vector<std::string>& lines, bool silent) {
    say("");
    say("DUV has stopped before changing anything.");
    for (const std::string& l : lines) say(l);
    // An interactive run keeps its window open until the message is read.
    DWORD mode;
    if (!silent && GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
        say("Press Enter to close this window.");
        std::string line;
        std::getline(std::cin, line);
    }
    return kStoppedBeforeAnyChange;
}

bool start(const std::string& program, const std::string& command_line, const std::string& folder,
           bool wait, const std::wstring* environment, DWORD* exit_code, const Prepared* prepared) {
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    std::string line = command_line;
    // The interpreter shares the launcher's console and standard handles; a
    // program started to run on after the launcher inherits nothing.
    DWORD flags = (wait ? 0 : DETACHED_PROCESS) | (environment ? CREATE_UNICODE_ENVIRONMENT : 0) |
                  (prepared ? CREATE_SUSPENDED : 0);
    void* block = environment ? const_cast<wchar_t*>(environment->c_str()) : nullptr;
    if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, wait ? TRUE : FALSE, flags, block,
                        folder.c_str(), &si, &pi))
        return false;
    // What the program must have before its first instruction runs.
    if (prepared) {
        (*prepared)(pi);
        ResumeThread(pi.hThread);
    }
    if (wait) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        if (exit_code && !GetExitCodeProcess(pi.hProcess, exit_code)) *exit_code = STILL_ACTIVE;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

// The main log is the script's: a line is added only when it is there.
void log_line(const std::string& line) {
    HANDLE log = CreateFileA("C:\\DUV\\DUV.txt", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (log == INVALID_HANDLE_VALUE) return;
    const std::string text = line + "\r\n";
    DWORD written = 0;
    WriteFile(log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(log);
}

}  // namespace duv

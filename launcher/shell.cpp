// The user's shell, which the script ends and the launcher starts again as
// the user it belonged to; and the processes that started the run, which the
// script must never end.

// launcher.h first: it sets the Windows version the headers describe.
#include "launcher.h"

#include <tlhelp32.h>

namespace duv {

DWORD shell_process(const std::string& shell_image) {
    // The one that owns the shell window, else the last explorer.exe of the
    // Windows folder in this session.
    DWORD pid = 0;
    if (HWND w = GetShellWindow()) GetWindowThreadProcessId(w, &pid);
    if (pid) return pid;
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (lstrcmpiA(entry.szExeFile, "explorer.exe") != 0) continue;
        DWORD s = 0;
        if (!ProcessIdToSessionId(entry.th32ProcessID, &s) || s != session) continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process) continue;
        char path[MAX_PATH];
        DWORD size = MAX_PATH;
        if (QueryFullProcessImageNameA(process, 0, path, &size) && lstrcmpiA(path, shell_image.c_str()) == 0)
            pid = entry.th32ProcessID;
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return pid;
}

HANDLE shell_token(const std::string& shell_image) {
    DWORD pid = shell_process(shell_image);
    if (!pid) return nullptr;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (!process) process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return nullptr;
    HANDLE token = nullptr, primary = nullptr;
    if (OpenProcessToken(process, TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY, &token)) {
        if (!DuplicateTokenEx(token, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &primary))
            primary = nullptr;
        CloseHandle(token);
    }
    CloseHandle(process);
    return primary;
}

// The environment Windows makes for the user of TOKEN (userenv.dll, loaded
// from the system folder by its full path); null when it cannot be had.
namespace {
struct UserEnvironment {
    void* block = nullptr;
    BOOL(WINAPI* destroy)(void*) = nullptr;
    explicit UserEnvironment(HANDLE token) {
        HMODULE userenv = system_library(L"userenv.dll");
        if (!userenv) return;
        auto create = reinterpret_cast<BOOL(WINAPI*)(void**, HANDLE, BOOL)>(
            reinterpret_cast<void*>(GetProcAddress(userenv, "CreateEnvironmentBlock")));
        destroy = reinterpret_cast<BOOL(WINAPI*)(void*)>(
            reinterpret_cast<void*>(GetProcAddress(userenv, "DestroyEnvironmentBlock")));
        if (create && destroy && !create(&block, token, FALSE)) block = nullptr;
    }
    ~UserEnvironment() {
        if (block) destroy(block);
    }
};
}  // namespace

bool start_shell_as(HANDLE token, const std::string& shell) {
    std::wstring program = widen(shell), line = L"\"" + program + L"\"", folder = widen(windows_folder());
    UserEnvironment env(token);
    STARTUPINFOW si;
    PROCESS_INFORMATION pi;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP;
    BOOL ok = CreateProcessWithTokenW(token, 0, program.c_str(), &line[0], flags, env.block, folder.c_str(), &si,
                                      &pi);
    if (!ok) {
        line = L"\"" + program + L"\"";
        ok = CreateProcessAsUserW(token, program.c_str(), &line[0], nullptr, nullptr, FALSE,
                                  flags | DETACHED_PROCESS, env.block, folder.c_str(), &si, &pi);
    }
    if (!ok) return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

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

// --- the processes that started the run -----------------------------------------------------

std::vector<DWORD> parent_chain(DWORD self, const std::map<DWORD, ProcessRecord>& processes) {
    std::vector<DWORD> chain{self};
    DWORD child = self;
    for (;;) {
        auto c = processes.find(child);
        if (c == processes.end() || c->second.started == 0) break;
        const DWORD parent = c->second.parent;
        auto p = processes.find(parent);
        // Gone (its id may be free or taken), unreadable, or younger than its
        // child: whatever holds that id now did not start the run.
        if (parent == 0 || p == processes.end() || p->second.started == 0 ||
            p->second.started > c->second.started)
            break;
        bool seen = false;
        for (DWORD id : chain) seen = seen || id == parent;
        if (seen) break;
        chain.push_back(parent);
        child = parent;
    }
    return chain;
}

std::vector<DWORD> processes_that_started_this_one() {
    std::map<DWORD, ProcessRecord> processes;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot != INVALID_HANDLE_VALUE) {
        PROCESSENTRY32 entry;
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
            ProcessRecord r;
            r.parent = entry.th32ParentProcessID;
            if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID)) {
                FILETIME created, exited, kernel, user;
                if (GetProcessTimes(process, &created, &exited, &kernel, &user))
                    r.started = (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
                CloseHandle(process);
            }
            processes[entry.th32ProcessID] = r;
        }
        CloseHandle(snapshot);
    }
    return parent_chain(GetCurrentProcessId(), processes);
}

}  // namespace duv

// DUV launcher: checks its own name and options, makes its working folder and
// the script file itself, runs the cleaning script it carries as C:\DUV.bat
// through cmd.exe, and starts the user's shell again afterwards.
//
// The script runs with administrator rights, usually started from the user's
// Downloads folder, after a standard user (or malware in that user's account)
// may have prepared the machine. So:
// - the interpreter is started by its full path in the system folder, with
//   /d (no AutoRun command from the user's registry), /e:on and /v:off (how
//   the script is read does not depend on the user's Command Processor key);
// - its environment is built here from Windows' own values, never taken from
//   variables the user may set (HKCU\Environment and the like);
// - C:\DUV, C:\DUV.dat and C:\DUV.bat are made new with a descriptor that lets
//   only administrators and the system change them, never opened through a
//   link; anything in their way that cannot safely be cleared stops the run
//   before anything changes;
// - the companion tool is trusted only when only administrators can change it;
// - the shell is started again with the token of the shell that ran before.
// Vista is the oldest Windows the tool supports (QueryFullProcessImageName).
#define _WIN32_WINNT 0x0600
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <tlhelp32.h>
#include <userenv.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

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

const char kWorkFolder[] = "C:\\DUV";
const char kScriptPath[] = "C:\\DUV.dat";
const char kBatchPath[] = "C:\\DUV.bat";
// Written by the script before it stops the shell and deleted by its last
// steps, after it has lifted the lock: while it is there, the run is under way
// or did not finish.
const char kUndoFile[] = "C:\\DUV\\EnableTaskManager.bat";

// Exit codes besides 0 (the script ran) and 1 (the name check failed).
const int kStoppedBeforeAnyChange = 2;
const int kInterpreterDidNotStart = 3;

// The one security descriptor of everything the launcher makes (C:\DUV, the
// script file), in the Security Descriptor Definition Language:
//   D:P               a protected DACL: nothing is inherited from C:\, where
//                     Windows lets Authenticated Users modify what is made
//   (A;OICI;FA;;;BA)  allow, passed on to files (OI) and folders (CI) made
//                     inside, full file access (FA) to BUILTIN\Administrators,
//                     S-1-5-32-544
//   (A;OICI;FA;;;SY)  the same to Local System (NT AUTHORITY\SYSTEM), S-1-5-18
//   (A;OICI;FR;;;AU)  file read access (FR: FILE_GENERIC_READ) to
//                     Authenticated Users, S-1-5-11: the user may read the logs
//                     and the undo tools, change nothing
// No owner is named: an elevated administrator's files are owned by
// Administrators already.
const char kProtectedSddl[] = "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FR;;;AU)";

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

// --- what is in the way -------------------------------------------------------------

enum class Entry { none, file, folder, link, unknown };

Entry entry_at(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? Entry::none : Entry::unknown;
    }
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) return Entry::link;
    return a & FILE_ATTRIBUTE_DIRECTORY ? Entry::folder : Entry::file;
}

// Deletes a plain file (read-only ones too), never what a link points to.
bool delete_plain_file(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
    if (a & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (a & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path.c_str()) != 0;
}

// Empties FOLDER without following links: a link (a junction, a symbolic link
// to a folder or file) is removed itself, never entered. On failure FAILED
// names what could not be removed.
bool empty_folder(const std::string& folder, std::string& failed) {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileExA((folder + "\\*").c_str(), FindExInfoStandard, &d, FindExSearchNameMatch,
                                nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
        failed = folder;
        return false;
    }
    bool ok = true;
    do {
        const std::string name = d.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "\\" + name;
        const DWORD a = d.dwFileAttributes;
        bool done;
        if (a & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path.c_str(), a & ~FILE_ATTRIBUTE_READONLY);
        // A link to a folder is removed as a folder; where that is refused, as
        // a file (neither call enters the link).
        if (a & FILE_ATTRIBUTE_REPARSE_POINT)
            done = ((a & FILE_ATTRIBUTE_DIRECTORY) && RemoveDirectoryA(path.c_str())) || DeleteFileA(path.c_str());
        else if (a & FILE_ATTRIBUTE_DIRECTORY)
            done = empty_folder(path, failed) && RemoveDirectoryA(path.c_str());
        else
            done = DeleteFileA(path.c_str());
        if (!done) {
            if (failed.empty()) failed = path;
            ok = false;
        }
    } while (FindNextFileA(h, &d));
    FindClose(h);
    return ok;
}

// Security attributes holding the protected descriptor; empty when the text
// could not be converted (then nothing is made).
struct Protected {
    SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    Protected() {
        ConvertStringSecurityDescriptorToSecurityDescriptorA(kProtectedSddl, SDDL_REVISION_1,
                                                             &sa.lpSecurityDescriptor, nullptr);
    }
    ~Protected() { LocalFree(sa.lpSecurityDescriptor); }
    bool ready() const { return sa.lpSecurityDescriptor != nullptr; }
};

// Writes a stop message: nothing has been changed, what is in the way, what to do.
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

std::vector<std::string> in_the_way(const std::string& path, Entry e, const std::string& role) {
    if (e == Entry::link)
        return {path + " is a link to another place, where " + role + " must not go.",
                "Delete the link " + path + " (not what it points to), then run DUV again."};
    if (e == Entry::folder)
        return {"A folder named " + path + " is in the way of " + role + ".",
                "Move or rename that folder, then run DUV again."};
    if (e == Entry::file)
        return {"A file named " + path + " is in the way of " + role + ".",
                "Move or rename that file, then run DUV again."};
    return {path + " cannot be examined (it may belong to another account).",
            "Remove " + path + " as an administrator, then run DUV again."};
}

// Makes the working folder and writes the script file, both new and protected.
// Everything in the way is examined before anything is changed. Returns 0 when
// C:\DUV.bat is ready to run, or the exit code of the stop.
int prepare(bool silent) {
    const std::string kScriptRole = "DUV's script file";
    const std::string kFolderRole = "DUV's working folder";
    // Left by an earlier run, a plain file C:\DUV.dat or C:\DUV.bat is ours to
    // replace; anything else there may be someone's and is not touched.
    for (const char* path : {kScriptPath, kBatchPath}) {
        Entry e = entry_at(path);
        if (e != Entry::none && e != Entry::file) return stop(in_the_way(path, e, kScriptRole), silent);
    }
    Entry work = entry_at(kWorkFolder);
    if (work != Entry::none && work != Entry::folder) {
        std::vector<std::string> lines = in_the_way(kWorkFolder, work, kFolderRole + " (DUV keeps its logs there)");
        return stop(lines, silent);
    }
    Protected sd;
    if (!sd.ready()) return stop({"Windows could not make the protection of DUV's files."}, silent);

    for (const char* path : {kScriptPath, kBatchPath})
        if (!delete_plain_file(path))
            return stop({"The file " + std::string(path) + " left by an earlier run could not be deleted.",
                         "Delete it as an administrator, then run DUV again."}, silent);
    // The folder of an earlier run is emptied and made anew with the
    // protected descriptor (what it held may have been written by anyone).
    if (work == Entry::folder) {
        std::string failed;
        if (!empty_folder(kWorkFolder, failed) || !RemoveDirectoryA(kWorkFolder)) {
            if (failed.empty()) failed = kWorkFolder;
            return stop({"The folder C:\\DUV left by an earlier run could not be emptied: " + failed +
                         " is in use or protected.",
                         "Close what uses it, or delete C:\\DUV as an administrator, then run DUV again."},
                        silent);
        }
    }
    if (!CreateDirectoryA(kWorkFolder, &sd.sa))
        return stop({"DUV keeps its logs in the folder C:\\DUV, but that folder could not be made.",
                     "Make sure drive C: can be written to, then run DUV again."}, silent);

    // CREATE_NEW with FILE_FLAG_OPEN_REPARSE_POINT: fails when anything (a
    // link made since the check, say) has taken the name, never writes through.
    HANDLE f = CreateFileA(kScriptPath, GENERIC_WRITE, 0, &sd.sa, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    bool written = f != INVALID_HANDLE_VALUE;
    if (written) {
        // Written as a text-mode stream would write it: every line feed as
        // carriage return and line feed (the interpreter skips the extra one).
        std::string text;
        for (const char* c = _binary_DUV_txt_start; *c; ++c) {
            if (*c == '\n') text += '\r';
            text += *c;
        }
        DWORD n = 0;
        written = WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) && n == text.size();
        written = CloseHandle(f) && written;
    }
    // The rename never replaces: a C:\DUV.bat made since the check stops the run.
    if (!written || !MoveFileExA(kScriptPath, kBatchPath, 0)) {
        if (written) delete_plain_file(kScriptPath);
        return stop({"DUV could not write its script file " + std::string(kBatchPath) + ".",
                     "Make sure drive C: can be written to and nothing else is named C:\\DUV.dat or "
                     "C:\\DUV.bat, then run DUV again."}, silent);
    }
    return 0;
}

// --- the companion tool -----------------------------------------------------------

bool is_sid(PSID sid, WELL_KNOWN_SID_TYPE type) {
    return sid && IsWellKnownSid(sid, type);
}

// Whether only administrators (and the system) can change PATH: owned by
// Administrators or SYSTEM, and no allow entry that grants a right to write,
// delete or change the descriptor to anyone else.
bool only_administrators_can_change(const std::string& path) {
    Entry e = entry_at(path);
    if (e != Entry::file && e != Entry::folder) return false;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                              &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return false;
    const DWORD kChange = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                          FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
    bool trusted = (is_sid(owner, WinBuiltinAdministratorsSid) || is_sid(owner, WinLocalSystemSid)) &&
                   dacl != nullptr;          // no DACL at all: everyone has every right
    for (DWORD i = 0; trusted && i < dacl->AceCount; ++i) {
        ACE_HEADER* ace = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) {
            trusted = false;
            break;
        }
        if (ace->AceType == ACCESS_DENIED_ACE_TYPE || (ace->AceFlags & INHERIT_ONLY_ACE)) continue;
        if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            trusted = false;             // an entry this check does not read
            break;
        }
        auto allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID who = &allowed->SidStart;
        if (is_sid(who, WinBuiltinAdministratorsSid) || is_sid(who, WinLocalSystemSid)) continue;
        if (allowed->Mask & kChange) trusted = false;
    }
    LocalFree(sd);
    return trusted;
}

// "trusted", "untrusted", or "" when there is no companion tool.
std::string companion_tool_verdict() {
    if (entry_at("C:\\HOB\\HOB.exe") != Entry::file) return "";
    bool trusted = only_administrators_can_change("C:\\HOB") &&
                   only_administrators_can_change("C:\\HOB\\HOB.exe");
    // The script makes C:\HOB\Progs when it is missing (it then takes the
    // descriptor of C:\HOB); one that is there must be as safe.
    Entry progs = entry_at("C:\\HOB\\Progs");
    if (progs != Entry::none) trusted = trusted && only_administrators_can_change("C:\\HOB\\Progs");
    return trusted ? "trusted" : "untrusted";
}

// --- the environment ----------------------------------------------------------------

std::wstring upper(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(towupper(c));
    return s;
}

std::wstring widen(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// A value of HKLM (the process's own registry view unless VIEW says otherwise), expanded.
std::wstring machine_value(const wchar_t* key, const wchar_t* name, REGSAM view = 0) {
    HKEY k;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE | view, &k) != ERROR_SUCCESS) return L"";
    std::wstring value;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(k, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
        std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&raw[0]), &size) ==
            ERROR_SUCCESS) {
            raw.resize(wcslen(raw.c_str()));
            if (type == REG_EXPAND_SZ) {
                wchar_t out[32767];
                DWORD n = ExpandEnvironmentStringsW(raw.c_str(), out, 32767);
                value = n > 0 && n <= 32767 ? std::wstring(out) : raw;
            } else {
                value = raw;
            }
        }
    }
    RegCloseKey(k);
    return value;
}

// The profile folder of the account this process runs as, from the account's
// profile record (never from USERPROFILE, which the user can set).
std::wstring account_profile() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
    wchar_t path[MAX_PATH];
    DWORD n = MAX_PATH;
    std::wstring profile = GetUserProfileDirectoryW(token, path, &n) ? std::wstring(path) : L"";
    CloseHandle(token);
    return profile;
}

// VALUE when it is a folder inside PROFILE (after resolving "." and ".."),
// holding no double quote; otherwise PROFILE\STANDARD.
std::wstring inside_profile(const std::wstring& value, const std::wstring& profile,
                            const std::wstring& standard) {
    const std::wstring fallback = profile + L"\\" + standard;
    if (value.empty() || value.find(L'"') != std::wstring::npos) return fallback;
    wchar_t full[MAX_PATH];
    DWORD n = GetFullPathNameW(value.c_str(), MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH) return fallback;
    std::wstring f = upper(full), p = upper(profile) + L"\\";
    if (f.compare(0, p.size(), p) != 0 || f.size() == p.size()) return fallback;
    return value;
}

// Names the interpreter gives values of its own (a variable of the same name
// would hide them), and the names of the script's own state.
bool left_out(const std::wstring& name) {
    static const wchar_t* const dynamic[] = {L"DATE", L"TIME", L"ERRORLEVEL", L"CD", L"RANDOM",
                                             L"CMDCMDLINE", L"CMDEXTVERSION", L"HIGHESTNUMANODENUMBER",
                                             L"SILENT", L"PID", L"X"};
    const std::wstring u = upper(name);
    if (!u.empty() && u[0] == L'_') return true;
    for (const wchar_t* d : dynamic)
        if (u == d) return true;
    return false;
}

// The script's environment: the launcher's own, without the names above,
// with the system's variables and the profile's folders from Windows itself,
// and with what the launcher tells the script (the _Duv names).
std::wstring environment_block(const std::map<std::wstring, std::wstring>& told) {
    // Upper-case name -> (name as written, value); a block is sorted by name.
    std::map<std::wstring, std::pair<std::wstring, std::wstring>> vars;
    auto set = [&vars](const std::wstring& name, const std::wstring& value) {
        if (value.empty()) vars.erase(upper(name));
        else vars[upper(name)] = {name, value};
    };
    auto get = [&vars](const std::wstring& name) {
        auto it = vars.find(upper(name));
        return it == vars.end() ? std::wstring() : it->second.second;
    };
    if (wchar_t* env = GetEnvironmentStringsW()) {
        for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
            std::wstring entry = p;
            size_t eq = entry.find(L'=', 1);     // names like "=C:" begin with '='
            if (eq == std::wstring::npos || entry[0] == L'=') continue;
            std::wstring name = entry.substr(0, eq);
            if (!left_out(name)) set(name, entry.substr(eq + 1));
        }
        FreeEnvironmentStringsW(env);
    }

    const std::wstring windows = widen(windows_folder());
    const std::wstring system = widen(system_folder());
    const std::wstring cmd = system + L"\\cmd.exe";
    set(L"SystemRoot", windows);
    set(L"windir", windows);
    set(L"SystemDrive", windows.substr(0, 2));
    set(L"ComSpec", cmd);
    const wchar_t kSession[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
    std::wstring pathext = machine_value(kSession, L"PATHEXT");
    set(L"PATHEXT", pathext.empty() ? L".COM;.EXE;.BAT;.CMD" : pathext);
    // The system's own folders first in the program search, then the system's
    // PATH, then the rest: no folder a user put into PATH comes before them.
    std::wstring path = system + L";" + windows + L";" + system + L"\\Wbem;" + system +
                        L"\\WindowsPowerShell\\v1.0\\";
    std::wstring seen = L";" + upper(path) + L";";
    for (const std::wstring& more : {machine_value(kSession, L"Path"), get(L"PATH")}) {
        size_t begin = 0;
        while (begin <= more.size()) {
            size_t end = more.find(L';', begin);
            if (end == std::wstring::npos) end = more.size();
            const std::wstring entry = more.substr(begin, end - begin);
            if (!entry.empty() && seen.find(L";" + upper(entry) + L";") == std::wstring::npos) {
                path += L";" + entry;
                seen += upper(entry) + L";";
            }
            begin = end + 1;
        }
    }
    set(L"PATH", path);
    // The program folders as Windows gives them to a program of this width.
    const wchar_t kCurrent[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    std::wstring programs = machine_value(kCurrent, L"ProgramFilesDir");
    if (!programs.empty()) set(L"ProgramFiles", programs);
    std::wstring common = machine_value(kCurrent, L"CommonFilesDir");
    if (!common.empty()) set(L"CommonProgramFiles", common);
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    std::wstring programs_x86 = machine_value(kCurrent, L"ProgramFilesDir (x86)", wow64 ? KEY_WOW64_64KEY : 0);
    std::wstring common_x86 = machine_value(kCurrent, L"CommonFilesDir (x86)", wow64 ? KEY_WOW64_64KEY : 0);
    if (!programs_x86.empty()) set(L"ProgramFiles(x86)", programs_x86);
    if (!common_x86.empty()) set(L"CommonProgramFiles(x86)", common_x86);
    if (wow64) {
        std::wstring native = machine_value(kCurrent, L"ProgramFilesDir", KEY_WOW64_64KEY);
        if (!native.empty()) set(L"ProgramW6432", native);
        native = machine_value(kCurrent, L"CommonFilesDir", KEY_WOW64_64KEY);
        if (!native.empty()) set(L"CommonProgramW6432", native);
    }
    const wchar_t kProfiles[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
    std::wstring data = machine_value(kProfiles, L"ProgramData");
    if (data.empty()) data = windows.substr(0, 2) + L"\\ProgramData";
    set(L"ProgramData", data);
    set(L"ALLUSERSPROFILE", data);
    std::wstring pub = machine_value(kProfiles, L"Public");
    if (!pub.empty()) set(L"PUBLIC", pub);

    // The profile of the account the run belongs to; its folders where the
    // user's values lie inside it and can be quoted, else the standard ones.
    std::wstring profile = account_profile();
    if (!profile.empty()) {
        set(L"USERPROFILE", profile);
        set(L"APPDATA", inside_profile(get(L"APPDATA"), profile, L"AppData\\Roaming"));
        set(L"LOCALAPPDATA", inside_profile(get(L"LOCALAPPDATA"), profile, L"AppData\\Local"));
        set(L"TEMP", inside_profile(get(L"TEMP"), profile, L"AppData\\Local\\Temp"));
        set(L"TMP", inside_profile(get(L"TMP"), profile, L"AppData\\Local\\Temp"));
    }
    for (const auto& t : told) set(t.first, t.second);

    std::wstring block;
    for (const auto& v : vars) block += v.second.first + L"=" + v.second.second + L'\0';
    block += L'\0';
    return block;
}

// --- the shell ------------------------------------------------------------------------

// The process of the user's shell: the one that owns the shell window, else
// the last explorer.exe of the Windows folder in this session.
DWORD shell_process(const std::string& shell_image) {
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

// A primary token of the running shell, to start it again as the user it
// belonged to; null when there is no shell or its token cannot be had.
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

// Starts PROGRAM (a full path; no search) with COMMAND_LINE in FOLDER and, if
// WAIT, waits until it ends; ENVIRONMENT, when given, is the whole environment
// block. Returns false when it could not be started; EXIT_CODE gets its code.
bool start(const std::string& program, const std::string& command_line, const std::string& folder,
           bool wait, const std::wstring* environment = nullptr, DWORD* exit_code = nullptr) {
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    std::string line = command_line;
    // The interpreter shares the launcher's console and standard handles; a
    // program started to run on after the launcher inherits nothing.
    DWORD flags = (wait ? 0 : DETACHED_PROCESS) | (environment ? CREATE_UNICODE_ENVIRONMENT : 0);
    void* block = environment ? const_cast<wchar_t*>(environment->c_str()) : nullptr;
    if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, wait ? TRUE : FALSE, flags, block,
                        folder.c_str(), &si, &pi))
        return false;
    if (wait) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        if (exit_code) GetExitCodeProcess(pi.hProcess, exit_code);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

// Starts the shell with TOKEN (the shell's own, as its user), never with the
// run's token, in the environment Windows makes for that user.
bool start_shell_as(HANDLE token, const std::string& shell) {
    std::wstring program = widen(shell), line = L"\"" + program + L"\"", folder = widen(windows_folder());
    void* env = nullptr;
    if (!CreateEnvironmentBlock(&env, token, FALSE)) env = nullptr;
    STARTUPINFOW si;
    PROCESS_INFORMATION pi;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP;
    BOOL ok = CreateProcessWithTokenW(token, 0, program.c_str(), &line[0], flags, env, folder.c_str(), &si, &pi);
    if (!ok) {
        line = L"\"" + program + L"\"";
        ok = CreateProcessAsUserW(token, program.c_str(), &line[0], nullptr, nullptr, FALSE,
                                  flags | DETACHED_PROCESS, env, folder.c_str(), &si, &pi);
    }
    if (env) DestroyEnvironmentBlock(env);
    if (!ok) return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

bool file_exists(const char* path) {
    return entry_at(path) == Entry::file;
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

// What the launcher holds for the end of the run: the token of the shell the
// script may end, taken before it runs.
HANDLE g_shell_token = nullptr;
bool g_had_shell = false;

// Once the script has ended (or stopped early): the shell comes back as the
// user it belonged to when the run ended it.
void bring_back_the_shell() {
    const std::string shell = windows_folder() + "\\explorer.exe";
    if (!g_had_shell || image_runs(shell)) return;
    if (g_shell_token && start_shell_as(g_shell_token, shell)) return;
    say("DUV could not start the Windows desktop again. Sign out and sign in again to get it back.");
}

// The script stopped before its end (its interpreter died, its window was
// closed): the machine must not stay locked. The lock is lifted through the
// registry tool of the system folder, and the undo file is only deleted,
// never run (anyone may have written into it).
void finish_for_the_script() {
    if (file_exists(kUndoFile)) {
        const std::string reg = system_folder() + "\\reg.exe";
        start(reg, "\"" + reg + "\" add HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System"
                   " /v DisableTaskMgr /t REG_DWORD /d 0 /f", system_folder(), true);
        DeleteFileA(kUndoFile);
    }
    bring_back_the_shell();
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

int g_exit_code = 0;

void run_script(const char* argument) {
    const std::string system = system_folder();
    const std::string cmd = system + "\\cmd.exe";
    std::map<std::wstring, std::wstring> told;
    const std::string hob = companion_tool_verdict();
    if (!hob.empty()) told[L"_DuvHob"] = widen(hob);
    // Windows' own record of a Safe Mode start, not text in the environment.
    if (GetSystemMetrics(SM_CLEANBOOT) != 0) told[L"_DuvSafeMode"] = L"1";
    // The launcher starts the shell again after the run, as its own user;
    // its process number lets the script see whether it still runs.
    told[L"_DuvShell"] = L"launcher";
    told[L"_DuvLauncher"] = std::to_wstring(GetCurrentProcessId());
    const std::wstring environment = environment_block(told);
    if (!start(cmd, "\"" + cmd + "\" /d /e:on /v:off /c C:\\DUV.bat " + argument, system, true, &environment)) {
        say("DUV could not start the command interpreter " + cmd + ".");
        g_exit_code = kInterpreterDidNotStart;
    }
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

    if (int stopped = prepare(silent)) return stopped;

    const std::string shell = windows_folder() + "\\explorer.exe";
    g_had_shell = shell_process(shell) != 0;
    g_shell_token = shell_token(shell);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    const CodePages user;
    if (silent)
        run_silent();
    else
        run_non_silent();
    finish_for_the_script();
    restore(user);

    // The script deletes its own file at its end; one that stopped early
    // leaves it. Only a plain file is deleted.
    delete_plain_file(kBatchPath);
    delete_plain_file(kScriptPath);
    return g_exit_code;
}

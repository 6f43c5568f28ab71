// The environment the script runs in. It is built here, name by name, from
// what Windows keeps for the system (values only administrators can change),
// expanded against the system's own values; the profile's folders are the
// account's own paths. Nothing of the launcher's own environment (the user's
// HKCU\Environment, volatile values, whatever the starting program set)
// reaches the script: the user cannot add a name (a profiler for the .NET
// runtime, a module path of PowerShell) nor change one.

// launcher.h first: it sets the Windows version the headers describe.
#include "launcher.h"

#include <cwctype>

namespace duv {

namespace {

std::wstring upper(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(towupper(c));
    return s;
}

// Upper-case name -> (name as written, value); a block is sorted by name.
class Variables {
public:
    void set(const std::wstring& name, const std::wstring& value) {
        if (value.empty()) vars_.erase(upper(name));
        else vars_[upper(name)] = {name, value};
    }
    std::wstring get(const std::wstring& name) const {
        auto it = vars_.find(upper(name));
        return it == vars_.end() ? std::wstring() : it->second.second;
    }
    // TEXT with every %NAME% that names a variable set here replaced by its
    // value; any other % stays as it is. Never the launcher's own values.
    std::wstring expand(const std::wstring& text) const {
        std::wstring out;
        size_t i = 0;
        while (i < text.size()) {
            size_t open = text.find(L'%', i);
            size_t close = open == std::wstring::npos ? open : text.find(L'%', open + 1);
            if (close == std::wstring::npos) {
                out += text.substr(i);
                break;
            }
            out += text.substr(i, open - i);
            const std::wstring name = text.substr(open + 1, close - open - 1);
            auto it = vars_.find(upper(name));
            if (!name.empty() && it != vars_.end()) {
                out += it->second.second;
                i = close + 1;
            } else {
                out += L'%';             // the second % may open a name
                i = open + 1;
            }
        }
        return out;
    }
    std::wstring block() const {
        std::wstring b;
        for (const auto& v : vars_) b += v.second.first + L"=" + v.second.second + L'\0';
        b += L'\0';
        return b;
    }

private:
    std::map<std::wstring, std::pair<std::wstring, std::wstring>> vars_;
};

struct Value {
    std::wstring name, text;
    bool expand = false;
};

// The string values of a key of HKLM (the process's own registry view unless
// VIEW says otherwise), as stored.
std::vector<Value> machine_values(const wchar_t* key, REGSAM view = 0) {
    std::vector<Value> values;
    HKEY k;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE | view, &k) != ERROR_SUCCESS) return values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        DWORD name_size = 16384, type = 0, size = 0;
        LONG r = RegEnumValueW(k, i, name, &name_size, nullptr, &type, nullptr, &size);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
        std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
        name_size = 16384;
        if (RegEnumValueW(k, i, name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size) !=
            ERROR_SUCCESS)
            continue;
        data.resize(wcslen(data.c_str()));
        values.push_back({name, data, type == REG_EXPAND_SZ});
    }
    RegCloseKey(k);
    return values;
}

// One value of such a key, expanded against the system's variables.
std::wstring machine_value(const Variables& system, const wchar_t* key, const wchar_t* name, REGSAM view = 0) {
    for (const Value& v : machine_values(key, view))
        if (upper(v.name) == upper(name)) return v.expand ? system.expand(v.text) : v.text;
    return L"";
}

// Names the interpreter gives values of its own (a variable of the same name
// would hide them), and the names of the script's own state: none comes
// from the registry either.
bool left_out(const std::wstring& name) {
    static const wchar_t* const dynamic[] = {L"DATE", L"TIME", L"ERRORLEVEL", L"CD", L"RANDOM",
                                             L"CMDCMDLINE", L"CMDEXTVERSION", L"HIGHESTNUMANODENUMBER",
                                             L"SILENT", L"PID", L"X"};
    const std::wstring u = upper(name);
    if (u.empty() || u[0] == L'_' || u.find(L'=') != std::wstring::npos) return true;
    for (const wchar_t* d : dynamic)
        if (u == d) return true;
    return false;
}

std::wstring architecture_name(WORD architecture) {
    switch (architecture) {
        case PROCESSOR_ARCHITECTURE_INTEL: return L"x86";
        case PROCESSOR_ARCHITECTURE_AMD64: return L"AMD64";
        case PROCESSOR_ARCHITECTURE_IA64: return L"IA64";
        case 12: return L"ARM64";        // PROCESSOR_ARCHITECTURE_ARM64
        default: return L"";
    }
}

// The processor names as Windows gives them to a program of this width: a
// 32-bit program on 64-bit Windows sees x86, and the machine's own in
// PROCESSOR_ARCHITEW6432.
void set_processor(Variables& vars) {
    SYSTEM_INFO native;
    GetNativeSystemInfo(&native);
    const std::wstring machine = architecture_name(native.wProcessorArchitecture);
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
#ifdef _WIN64
    // DUV.exe is a 32-bit program; a 64-bit build of the launcher runs only on
    // the simulated machines that have no 32-bit programs. Such a machine
    // keeps the 32-bit view it imitates in its registry environment; only the
    // two values a 32-bit program can see there are taken.
    auto imitated = [](const wchar_t* name, const wchar_t* allowed) {
        wchar_t value[16];
        DWORD size = sizeof value;
        return RegGetValueW(HKEY_CURRENT_USER, L"Environment", name, RRF_RT_REG_SZ, nullptr, value, &size) ==
                       ERROR_SUCCESS &&
               std::wstring(value) == allowed;
    };
    if (imitated(L"PROCESSOR_ARCHITECTURE", L"x86")) {
        vars.set(L"PROCESSOR_ARCHITECTURE", L"x86");
        vars.set(L"PROCESSOR_ARCHITEW6432", imitated(L"PROCESSOR_ARCHITEW6432", L"AMD64") ? L"AMD64" : L"");
        return;
    }
#endif
    vars.set(L"PROCESSOR_ARCHITECTURE", wow64 ? L"x86" : machine);
    vars.set(L"PROCESSOR_ARCHITEW6432", wow64 ? machine : L"");
}

}  // namespace

std::wstring account_profile() {
    HMODULE userenv = system_library(L"userenv.dll");
    auto get = userenv ? reinterpret_cast<BOOL(WINAPI*)(HANDLE, wchar_t*, DWORD*)>(reinterpret_cast<void*>(
                             GetProcAddress(userenv, "GetUserProfileDirectoryW")))
                       : nullptr;
    HANDLE token;
    if (!get || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
    wchar_t path[MAX_PATH];
    DWORD n = MAX_PATH;
    std::wstring profile = get(token, path, &n) ? std::wstring(path) : L"";
    CloseHandle(token);
    // A profile folder is a full local path; anything else is not used.
    if (profile.size() < 4 || profile[1] != L':' || profile[2] != L'\\' || profile.find(L'"') != std::wstring::npos)
        return L"";
    return profile;
}

std::wstring environment_block(const std::wstring& profile, const std::vector<UserFolder>& folders,
                               const std::map<std::wstring, std::wstring>& told) {
    Variables vars;
    const std::wstring windows = widen(windows_folder());
    const std::wstring system = widen(system_folder());
    // The folders Windows reports for the system, before anything is expanded.
    vars.set(L"SystemRoot", windows);
    vars.set(L"SystemDrive", windows.substr(0, 2));

    // The program folders as Windows gives them to a program of this width.
    const wchar_t kCurrent[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    vars.set(L"ProgramFiles", machine_value(vars, kCurrent, L"ProgramFilesDir"));
    vars.set(L"CommonProgramFiles", machine_value(vars, kCurrent, L"CommonFilesDir"));
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    const REGSAM native = wow64 ? KEY_WOW64_64KEY : 0;
    vars.set(L"ProgramFiles(x86)", machine_value(vars, kCurrent, L"ProgramFilesDir (x86)", native));
    vars.set(L"CommonProgramFiles(x86)", machine_value(vars, kCurrent, L"CommonFilesDir (x86)", native));
    if (wow64) {
        vars.set(L"ProgramW6432", machine_value(vars, kCurrent, L"ProgramFilesDir", native));
        vars.set(L"CommonProgramW6432", machine_value(vars, kCurrent, L"CommonFilesDir", native));
    }
    const wchar_t kProfiles[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
    std::wstring data = machine_value(vars, kProfiles, L"ProgramData");
    if (data.empty()) data = windows.substr(0, 2) + L"\\ProgramData";
    vars.set(L"ProgramData", data);
    vars.set(L"ALLUSERSPROFILE", data);
    vars.set(L"PUBLIC", machine_value(vars, kProfiles, L"Public"));

    // The system's own variables (what every program of the machine gets):
    // plain values first, then those that name others, expanded against what
    // is set by then.
    const wchar_t kSession[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
    const std::vector<Value> session = machine_values(kSession);
    for (bool expanded : {false, true})
        for (const Value& v : session)
            if (v.expand == expanded && !left_out(v.name)) vars.set(v.name, expanded ? vars.expand(v.text) : v.text);

    // Then what no registry value may change.
    vars.set(L"SystemRoot", windows);
    vars.set(L"windir", windows);
    vars.set(L"SystemDrive", windows.substr(0, 2));
    vars.set(L"ComSpec", system + L"\\cmd.exe");
    if (vars.get(L"PATHEXT").empty()) vars.set(L"PATHEXT", L".COM;.EXE;.BAT;.CMD");
    // The system's own folders first in the program search, then the system's PATH.
    std::wstring path = system + L";" + windows + L";" + system + L"\\Wbem;" + system +
                        L"\\WindowsPowerShell\\v1.0\\";
    std::wstring seen = L";" + upper(path) + L";";
    const std::wstring more = vars.get(L"Path");
    for (size_t begin = 0; begin <= more.size();) {
        size_t end = more.find(L';', begin);
        if (end == std::wstring::npos) end = more.size();
        const std::wstring entry = more.substr(begin, end - begin);
        if (!entry.empty() && seen.find(L";" + upper(entry) + L";") == std::wstring::npos) {
            path += L";" + entry;
            seen += upper(entry) + L";";
        }
        begin = end + 1;
    }
    vars.set(L"Path", path);
    set_processor(vars);
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (GetComputerNameW(name, &size)) vars.set(L"COMPUTERNAME", name);

    // The account the run belongs to: its profile from the account's record,
    // its application data and temporary folders as the launcher chose them
    // (folders.cpp).
    wchar_t user[257];
    DWORD user_size = 257;
    vars.set(L"USERNAME", GetUserNameW(user, &user_size) ? std::wstring(user) : L"");
    vars.set(L"USERPROFILE", profile);
    for (const UserFolder& f : folders) {
        if (f.name == L"AppData") vars.set(L"APPDATA", f.path);
        if (f.name == L"LocalAppData") vars.set(L"LOCALAPPDATA", f.path);
        if (f.name == L"TEMP" || f.name == L"TMP") vars.set(f.name, f.path);
    }

    for (const auto& t : told) vars.set(t.first, t.second);
    return vars.block();
}

}  // namespace duv

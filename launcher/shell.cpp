// The user's shell, which the script ends and the launcher starts again as
// the user it belongs to; and the processes that started the run, which the
// script must never end. Each decision (which shell to end, which to spare,
// how to start it again) is a function of facts a test can give; the rest
// of this file reads those facts from Windows and acts on the decision.

// launcher.h first: it sets the Windows version the headers describe.
#include "launcher.h"

#include <tlhelp32.h>

namespace duv {

// --- which shell the run ends, which it spares -----------------------------------------------

ShellChoice choose_shells(DWORD session, const std::vector<RunningShell>& running) {
    ShellChoice c;
    DWORD last = 0;
    for (const RunningShell& s : running) {
        // A program that only bears the name is no shell: the sweep ends it.
        if (!s.windows_image) continue;
        // Another session's shell is another user's desktop. Session 0 holds
        // services and never a desktop (a deployment's run finds itself
        // there): nothing in it is a shell the run may end either, nor
        // anywhere when the run's own session cannot be read.
        if (s.session != session || session == 0 || session == kNoSession) {
            c.spare.push_back(s.id);
            continue;
        }
        if (s.owns_shell_window) c.end = s.id;
        last = s.id;
    }
    // The one that owns the shell window, else the last one listed.
    if (!c.end) c.end = last;
    return c;
}

std::vector<RunningShell> running_shells(const std::string& shell_image) {
    std::vector<RunningShell> shells;
    DWORD window_owner = 0;
    if (HWND w = GetShellWindow()) GetWindowThreadProcessId(w, &window_owner);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return shells;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (lstrcmpiA(entry.szExeFile, "explorer.exe") != 0) continue;
        RunningShell s;
        s.id = entry.th32ProcessID;
        // A session that cannot be read counts as another one: spared.
        if (!ProcessIdToSessionId(s.id, &s.session)) s.session = kNoSession;
        s.owns_shell_window = s.id == window_owner;
        // An administrator reads the image of any account's process; one
        // whose image cannot be read is not taken for a shell.
        if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, s.id)) {
            char path[MAX_PATH];
            DWORD size = MAX_PATH;
            s.windows_image = QueryFullProcessImageNameA(process, 0, path, &size) &&
                              lstrcmpiA(path, shell_image.c_str()) == 0;
            CloseHandle(process);
        }
        shells.push_back(s);
    }
    CloseHandle(snapshot);
    return shells;
}

DWORD own_session() {
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) session = kNoSession;
    return session;
}

DWORD shell_of_this_session(const std::string& shell_image) {
    return choose_shells(own_session(), running_shells(shell_image)).end;
}

// --- how the shell comes back ----------------------------------------------------------------

ShellPlan plan_shell_start(const ShellFacts& f) {
    ShellPlan plan;
    // A session without a desktop never gets one; a shell that runs again
    // is not started twice.
    plan.start = f.desktop_session && !f.shell_runs;
    if (!plan.start) return plan;
    // Always as the desktop's own user, never with the run's own token:
    // through the Secondary Logon service, which needs no privilege beyond an
    // administrator's; directly only where the run may assign a primary
    // token (SYSTEM may, an administrator may not).
    if (f.shell_token) {
        if (f.logon_service) plan.ways.push_back(ShellWay::shell_token_by_logon_service);
        if (f.assign_primary) plan.ways.push_back(ShellWay::shell_token_as_user);
    }
    if (f.session_token) {
        if (f.assign_primary) plan.ways.push_back(ShellWay::session_token_as_user);
        if (f.logon_service) plan.ways.push_back(ShellWay::session_token_by_logon_service);
    }
    // The run's own linked, non-elevated token is the desktop user's only
    // when the run and the desktop are one account; a process may start
    // another with the linked token of its own logon without that privilege.
    if (f.desktop_is_run_user && f.linked_token) {
        if (f.logon_service) plan.ways.push_back(ShellWay::linked_token_by_logon_service);
        plan.ways.push_back(ShellWay::linked_token_as_user);
    }
    return plan;
}

ShellPlan plan_showing_logs(const ShellFacts& f, bool interactive) {
    // The same users, the same tokens, in the same order as the desktop's
    // return: whether a shell runs by then does not matter here.
    ShellFacts g = f;
    g.shell_runs = false;
    ShellPlan plan = plan_shell_start(g);
    plan.start = plan.start && interactive;
    if (!plan.start) plan.ways.clear();
    return plan;
}

const char* way_name(ShellWay way) {
    switch (way) {
    case ShellWay::shell_token_by_logon_service: return "shell-token/logon-service";
    case ShellWay::shell_token_as_user: return "shell-token/as-user";
    case ShellWay::session_token_as_user: return "session-token/as-user";
    case ShellWay::session_token_by_logon_service: return "session-token/logon-service";
    case ShellWay::linked_token_by_logon_service: return "linked-token/logon-service";
    case ShellWay::linked_token_as_user: return "linked-token/as-user";
    }
    return "?";
}

// --- privileges and tokens -------------------------------------------------------------------

bool set_privilege(const char* name, bool on) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES tp;
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = on ? SE_PRIVILEGE_ENABLED : 0;
    // ERROR_NOT_ALL_ASSIGNED: the account does not hold it.
    bool ok = LookupPrivilegeValueA(nullptr, name, &tp.Privileges[0].Luid) &&
              AdjustTokenPrivileges(token, FALSE, &tp, sizeof tp, nullptr, nullptr) &&
              GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
    return ok;
}

namespace {

bool holds_privilege(const char* name) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    LUID luid;
    bool held = false;
    DWORD size = 0;
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> buffer(size ? size : 1);
    if (size && LookupPrivilegeValueA(nullptr, name, &luid) &&
        GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) {
        auto privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(buffer.data());
        for (DWORD i = 0; i < privileges->PrivilegeCount; ++i)
            held = held || (privileges->Privileges[i].Luid.LowPart == luid.LowPart &&
                            privileges->Privileges[i].Luid.HighPart == luid.HighPart);
    }
    CloseHandle(token);
    return held;
}

HANDLE primary_token_of(DWORD pid) {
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

// The user SID of TOKEN, as bytes; empty when it cannot be read.
std::vector<BYTE> token_user(HANDLE token) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size ? size : 1);
    if (!size || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const BYTE* p = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(p, p + GetLengthSid(sid));
}

}  // namespace

HANDLE shell_token(DWORD pid) {
    if (!pid) return nullptr;
    if (HANDLE token = primary_token_of(pid)) return token;
    // Another account's shell (a technician elevated with an account of
    // their own): Windows lets an administrator open it only with the
    // debug privilege enabled; it is enabled for this one step.
    if (!set_privilege(SE_DEBUG_NAME, true)) return nullptr;
    HANDLE token = primary_token_of(pid);
    set_privilege(SE_DEBUG_NAME, false);
    return token;
}

bool same_user(HANDLE a, HANDLE b) {
    std::vector<BYTE> x = token_user(a), y = token_user(b);
    return !x.empty() && x == y;
}

HANDLE own_linked_token() {
    HANDLE own = nullptr, primary = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own)) return nullptr;
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    TOKEN_LINKED_TOKEN linked = {nullptr};
    // Only an elevated token has a linked one that is not elevated.
    if (GetTokenInformation(own, TokenElevationType, &type, sizeof type, &size) &&
        type == TokenElevationTypeFull &&
        GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size)) {
        if (!DuplicateTokenEx(linked.LinkedToken, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary,
                              &primary))
            primary = nullptr;
        CloseHandle(linked.LinkedToken);
    }
    CloseHandle(own);
    return primary;
}

HANDLE own_token() {
    HANDLE token = nullptr;
    return OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) ? token : nullptr;
}

HANDLE session_user_token(DWORD session) {
    // Windows gives a session's user token only to the system account
    // (a deployment's run started into a user's session, say).
    HMODULE wts = system_library(L"wtsapi32.dll");
    auto query = wts ? reinterpret_cast<BOOL(WINAPI*)(ULONG, PHANDLE)>(
                           reinterpret_cast<void*>(GetProcAddress(wts, "WTSQueryUserToken")))
                     : nullptr;
    HANDLE token = nullptr, primary = nullptr;
    if (!query || !query(session, &token)) return nullptr;
    if (!DuplicateTokenEx(token, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &primary))
        primary = nullptr;
    CloseHandle(token);
    return primary;
}

bool logon_service_usable() {
    // The Secondary Logon service starts on demand unless it is disabled
    // (hardening baselines disable it).
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return true;
    bool usable = true;
    if (SC_HANDLE service = OpenServiceW(manager, L"seclogon", SERVICE_QUERY_CONFIG)) {
        DWORD size = 0;
        QueryServiceConfigW(service, nullptr, 0, &size);
        std::vector<BYTE> buffer(size ? size : 1);
        if (size && QueryServiceConfigW(service, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()), size,
                                        &size))
            usable = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data())->dwStartType != SERVICE_DISABLED;
        CloseServiceHandle(service);
    } else if (GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST) {
        usable = false;
    }
    CloseServiceHandle(manager);
    return usable;
}

bool session_user_is_this_account(DWORD session) {
    // The session's user by name, as Windows keeps it for the session, and
    // this process's account by name.
    HMODULE wts = system_library(L"wtsapi32.dll");
    if (!wts) return false;
    auto query = reinterpret_cast<BOOL(WINAPI*)(HANDLE, DWORD, int, LPWSTR*, DWORD*)>(
        reinterpret_cast<void*>(GetProcAddress(wts, "WTSQuerySessionInformationW")));
    auto release = reinterpret_cast<void(WINAPI*)(void*)>(reinterpret_cast<void*>(GetProcAddress(wts, "WTSFreeMemory")));
    if (!query || !release) return false;
    auto ask = [&](int what) {
        LPWSTR text = nullptr;
        DWORD size = 0;
        std::wstring value;
        if (query(nullptr, session, what, &text, &size) && text) value = text;
        if (text) release(text);
        return value;
    };
    const int kUserName = 5, kDomainName = 7;     // WTS_INFO_CLASS
    const std::wstring user = ask(kUserName), domain = ask(kDomainName);
    HANDLE token = own_token();
    if (!token || user.empty()) {
        if (token) CloseHandle(token);
        return false;
    }
    std::vector<BYTE> sid = token_user(token);
    CloseHandle(token);
    wchar_t name[256], dom[256];
    DWORD n = 256, d = 256;
    SID_NAME_USE use;
    if (sid.empty() || !LookupAccountSidW(nullptr, sid.data(), name, &n, dom, &d, &use)) return false;
    return lstrcmpiW(name, user.c_str()) == 0 && lstrcmpiW(dom, domain.c_str()) == 0;
}

bool may_assign_primary_token() {
    return holds_privilege(SE_ASSIGNPRIMARYTOKEN_NAME);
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

bool start_shell_as(HANDLE token, const std::string& shell, bool by_logon_service) {
    return start_as(token, shell, "", by_logon_service, false);
}

bool start_as(HANDLE token, const std::string& shell, const std::string& arguments, bool by_logon_service,
              bool wait) {
    if (!token) return false;
    std::wstring program = widen(shell), line = L"\"" + program + L"\"", folder = widen(windows_folder());
    if (!arguments.empty()) line += L" " + widen(arguments);
    UserEnvironment env(token);
    STARTUPINFOW si;
    PROCESS_INFORMATION pi;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    wchar_t desktop[] = L"winsta0\\default";
    si.lpDesktop = desktop;
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP;
    BOOL ok = FALSE;
    if (by_logon_service) {
        ok = CreateProcessWithTokenW(token, 0, program.c_str(), &line[0], flags, env.block, folder.c_str(), &si,
                                     &pi);
    } else {
        // Where the token is not one of this process's own logon, Windows
        // wants these two privileges (SYSTEM holds them); enabled for this
        // step only.
        bool quota = set_privilege(SE_INCREASE_QUOTA_NAME, true);
        bool assign = set_privilege(SE_ASSIGNPRIMARYTOKEN_NAME, true);
        ok = CreateProcessAsUserW(token, program.c_str(), &line[0], nullptr, nullptr, FALSE,
                                  flags | DETACHED_PROCESS, env.block, folder.c_str(), &si, &pi);
        if (quota) set_privilege(SE_INCREASE_QUOTA_NAME, false);
        if (assign) set_privilege(SE_ASSIGNPRIMARYTOKEN_NAME, false);
    }
    if (!ok) return false;
    if (wait) WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

DesktopTokens::DesktopTokens(DWORD session, HANDLE shell_token)
    : shell(shell_token), own(own_token()), session(session_user_token(session)), linked(own_linked_token()) {
    facts.desktop_session = session != 0 && session != kNoSession;
    facts.shell_token = shell != nullptr;
    facts.session_token = this->session != nullptr;
    facts.linked_token = linked != nullptr;
    facts.desktop_is_run_user = shell ? same_user(shell, own)
                              : this->session ? same_user(this->session, own)
                                              : session_user_is_this_account(session);
    facts.logon_service = logon_service_usable();
    facts.assign_primary = may_assign_primary_token();
}

DesktopTokens::~DesktopTokens() {
    for (HANDLE h : {own, session, linked})
        if (h) CloseHandle(h);
}

HANDLE DesktopTokens::token_for(ShellWay way) const {
    return way == ShellWay::shell_token_by_logon_service || way == ShellWay::shell_token_as_user ? shell
           : way == ShellWay::session_token_as_user || way == ShellWay::session_token_by_logon_service
               ? session
               : linked;
}

bool DesktopTokens::by_service(ShellWay way) {
    return way == ShellWay::shell_token_by_logon_service || way == ShellWay::session_token_by_logon_service ||
           way == ShellWay::linked_token_by_logon_service;
}

ShellBack start_the_shell_again(DWORD session, HANDLE shell_token, std::string& way, bool& service_off) {
    const std::string shell = windows_folder() + "\\explorer.exe";
    if (session == 0 || session == kNoSession || shell_of_this_session(shell) != 0) return ShellBack::not_needed;
    DesktopTokens t(session, shell_token);
    ShellFacts f = t.facts;
    f.shell_runs = false;
    service_off = !f.logon_service;
    for (ShellWay w : plan_shell_start(f).ways) {
        if (start_shell_as(t.token_for(w), shell, DesktopTokens::by_service(w))) {
            way = way_name(w);
            return ShellBack::started;
        }
    }
    return ShellBack::failed;
}

std::string shell_not_back_line(bool service_off) {
    const std::string why = service_off ? " (the Secondary Logon service is off)" : "";
    return "DUV could not start the Windows desktop again as its user" + why +
           ". Sign out and sign in again to get it back.";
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

ULONGLONG process_started(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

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
                r.started = process_started(process);
                CloseHandle(process);
            }
            processes[entry.th32ProcessID] = r;
        }
        CloseHandle(snapshot);
    }
    return parent_chain(GetCurrentProcessId(), processes);
}

}  // namespace duv

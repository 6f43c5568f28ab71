// The running user's folders, as Windows gives them for the account: the
// desktop, Documents, the Start menu, Startup and the application data may
// have been moved (a cloud backup of the desktop, a company's redirection to
// a share, another drive). The script acts where they really are, never on
// the literal folders under the profile, and it cannot judge what it meets
// there: its attribute test calls every reparse point a link, a cloud
// placeholder too. So the launcher resolves each folder, decides which
// folder on its way is a link, and tells the script both.
//
// The places come from the user's own settings (HKCU), which a standard user
// or malware in the account may have pointed anywhere. A folder is taken only
// when it is a plain full path that lies below the profile, or one the
// account itself owns elsewhere (a moved folder is made by or for the user);
// anything else gives way to the standard folder in the profile, and the
// script logs the replacement.
#include "launcher.h"

#include <cwctype>

namespace duv {

namespace {

std::wstring lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(towlower(c));
    return s;
}

bool same(const std::wstring& a, const std::wstring& b) {
    return lower(a) == lower(b);
}

std::wstring without_trailing_backslash(std::wstring p) {
    while (p.size() > 3 && p.back() == L'\\') p.pop_back();
    return p;
}

// The known folders the script uses, by their fixed identifiers.
const GUID kDesktop = {0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}};
const GUID kDocuments = {0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
const GUID kStartMenu = {0x625B53C3, 0xAB48, 0x4EC1, {0xBA, 0x1F, 0xA1, 0xEF, 0x41, 0x46, 0xFC, 0x19}};
const GUID kPrograms = {0xA77F5D77, 0x2E2B, 0x44C3, {0xA6, 0xA2, 0xAB, 0xA6, 0x01, 0x05, 0x4A, 0x51}};
const GUID kStartup = {0xB97D20BB, 0xF46A, 0x4C97, {0xBA, 0x10, 0x5E, 0x36, 0x08, 0x43, 0x08, 0x54}};
const GUID kRoaming = {0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
const GUID kLocal = {0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};

const DWORD kDontVerify = 0x00004000;   // a path even for a folder not there yet

using GetKnownFolderPath = HRESULT(WINAPI*)(const GUID&, DWORD, HANDLE, wchar_t**);
using FreeTaskMemory = void(WINAPI*)(void*);

// The folder ID names for the account of TOKEN ("" when Windows gives none).
std::wstring known_folder(const GUID& id, HANDLE token) {
    static GetKnownFolderPath get = nullptr;
    static FreeTaskMemory release = nullptr;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        HMODULE shell = system_library(L"shell32.dll");
        HMODULE ole = system_library(L"ole32.dll");
        if (shell)
            get = reinterpret_cast<GetKnownFolderPath>(
                reinterpret_cast<void*>(GetProcAddress(shell, "SHGetKnownFolderPath")));
        if (ole)
            release = reinterpret_cast<FreeTaskMemory>(reinterpret_cast<void*>(GetProcAddress(ole, "CoTaskMemFree")));
    }
    if (!get || !release) return L"";
    wchar_t* path = nullptr;
    if (FAILED(get(id, kDontVerify, token, &path)) || !path) return L"";
    std::wstring result = path;
    release(path);
    return result;
}

std::wstring long_form(const std::wstring& path) {
    DWORD n = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (n == 0) return path;
    std::wstring out(n, L'\0');
    n = GetLongPathNameW(path.c_str(), &out[0], n);
    if (n == 0 || n >= out.size()) return path;
    out.resize(n);
    return out;
}

// The folder the account of TOKEN runs as is owner of PATH.
bool owned_by_account(const std::wstring& path, HANDLE token) {
    BYTE user[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
    DWORD size = sizeof user;
    if (!GetTokenInformation(token, TokenUser, user, size, &size)) return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    HANDLE h = CreateFileW(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD need = 0;
    GetKernelObjectSecurity(h, OWNER_SECURITY_INFORMATION, nullptr, 0, &need);
    std::vector<BYTE> buffer(need ? need : 1);
    bool ok = need && GetKernelObjectSecurity(h, OWNER_SECURITY_INFORMATION, buffer.data(), need, &need);
    CloseHandle(h);
    sd = buffer.data();
    BOOL defaulted = FALSE;
    if (!ok || !GetSecurityDescriptorOwner(sd, &owner, &defaulted) || !owner) return false;
    return EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user)->User.Sid) != FALSE;
}

// What the file system says of one name: whether it is there, and its
// reparse tag (0: no reparse point).
bool look(const std::wstring& path, DWORD& tag) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(path.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    tag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
    // A reparse point whose tag Windows does not give reads as one of no
    // kind we know: a link.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && tag == 0) tag = 0xFFFFFFFF;
    return true;
}

}  // namespace

bool tag_is_link(DWORD tag) {
    if (tag == 0) return false;
    // A tag that names another place (a junction, a symbolic link, a mount
    // point, and any future kind of name surrogate) is a link.
    if (tag & 0x20000000) return true;
    // Known tags of data kept elsewhere, which stays in place: cloud
    // placeholders of every provider (the tag's bits 12 to 15 name the
    // kind), the sync client's own, deduplicated, single-instance, tiered
    // and compressed files. Any other tag is taken for a link.
    if ((tag & 0xFFFF0FFF) == 0x9000001A) return false;      // cloud files
    static const DWORD data[] = {0x80000021,                 // the sync client's own
                                 0x80000013,                 // deduplicated
                                 0x80000007,                 // single instance
                                 0xC0000004, 0x80000006,     // tiered storage
                                 0x80000017};                // compressed in place
    for (DWORD d : data)
        if (tag == d) return false;
    return true;
}

bool is_full_path(const std::wstring& path) {
    if (path.size() < 3 || path.size() > 2000) return false;
    for (wchar_t c : path)
        if (c < 32 || c == L'"' || c == L'/' || c == L'*' || c == L'?' || c == L'<' || c == L'>' || c == L'|')
            return false;
    const bool drive = iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
    const bool share = path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\' && path[2] != L'.' &&
                       path[2] != L'?';
    if (!drive && !share) return false;
    // No "." or ".." on the way, no empty name: the text is the place.
    const std::wstring rest = path.substr(drive ? 3 : 2) + L"\\";
    size_t begin = 0;
    for (size_t end; (end = rest.find(L'\\', begin)) != std::wstring::npos; begin = end + 1) {
        const std::wstring name = rest.substr(begin, end - begin);
        if (name == L"." || name == L"..") return false;
        if (name.empty() && end + 1 != rest.size()) return false;
        if (!name.empty() && (name.back() == L' ' || name.back() == L'.')) return false;
    }
    return !(share && rest.find(L'\\') + 1 >= rest.size());   // \\server alone names no share
}

bool inside(const std::wstring& folder, const std::wstring& path) {
    const std::wstring f = without_trailing_backslash(folder);
    return path.size() > f.size() + 1 && same(path.substr(0, f.size()), f) && path[f.size()] == L'\\';
}

bool temp_fits(const std::wstring& standard, const std::wstring& temp) {
    const std::wstring s = without_trailing_backslash(standard), t = without_trailing_backslash(temp);
    if (same(s, t)) return true;
    if (!inside(s, t)) return false;
    // A Remote Desktop session's own: Temp\<session number>, nothing deeper.
    const std::wstring name = t.substr(s.size() + 1);
    if (name.empty() || name.size() > 10) return false;
    for (wchar_t c : name)
        if (c < L'0' || c > L'9') return false;
    return true;
}

std::wstring first_link(const std::wstring& base, const std::wstring& folder, bool& other_reparse) {
    other_reparse = false;
    if (!inside(base, folder)) return L"";
    const std::wstring b = without_trailing_backslash(base);
    for (size_t at = b.size() + 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != L'\\') continue;
        const std::wstring step = folder.substr(0, at);
        DWORD tag = 0;
        if (!look(step, tag)) return L"";      // not there: nothing below it either
        if (tag_is_link(tag)) return step;
        if (tag) other_reparse = true;
    }
    return L"";
}

// Where a path's own part begins: the drive's root, or \\server\share\.
std::wstring root_of(const std::wstring& path) {
    if (path[0] != L'\\') return path.substr(0, 3);
    size_t server = path.find(L'\\', 2);
    size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
    return share == std::wstring::npos ? path : path.substr(0, share + 1);
}

std::vector<UserFolder> user_folders(const std::wstring& profile) {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE, &token);
    auto value_of = [](const wchar_t* name) {
        wchar_t buffer[32768];
        DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
        return n && n < 32768 ? std::wstring(buffer, n) : std::wstring();
    };
    // Takes PATH when it is a plain full path below the profile or the
    // account's own; else the standard folder.
    auto choose = [&](const std::wstring& found, const std::wstring& standard, std::wstring& rejected) {
        if (found.empty()) return standard;
        std::wstring p = without_trailing_backslash(long_form(found));
        // Never the profile itself or a folder that holds it: a step that
        // empties its folder (Startup) would empty the whole profile.
        const bool holds_profile = same(p, profile) || inside(p, profile);
        if (is_full_path(p) && !holds_profile &&
            (inside(profile, p) || same(p, standard) || (token && owned_by_account(p, token))))
            return p;
        rejected = found;
        return standard;
    };
    struct Wanted {
        const wchar_t* name;
        const GUID* id;
        std::wstring standard;
    };
    const std::wstring roaming_standard = profile + L"\\AppData\\Roaming";
    std::vector<UserFolder> folders;
    std::wstring rejected;
    UserFolder roaming{L"AppData", L"", L"", L"", false};
    roaming.path = choose(known_folder(kRoaming, token), roaming_standard, rejected);
    roaming.replaced = rejected;
    UserFolder local{L"LocalAppData", L"", L"", L"", false};
    rejected.clear();
    local.path = choose(known_folder(kLocal, token), profile + L"\\AppData\\Local", rejected);
    local.replaced = rejected;
    // The user's APPDATA and LOCALAPPDATA: a value other than the folder
    // Windows gives is replaced, and said so.
    for (auto* f : {&roaming, &local}) {
        const std::wstring mine = value_of(f == &roaming ? L"APPDATA" : L"LOCALAPPDATA");
        if (f->replaced.empty() && !mine.empty() && !same(without_trailing_backslash(long_form(mine)), f->path))
            f->replaced = mine;
    }
    const std::wstring menu = roaming.path + L"\\Microsoft\\Windows\\Start Menu";
    const Wanted wanted[] = {{L"Desktop", &kDesktop, profile + L"\\Desktop"},
                             {L"Documents", &kDocuments, profile + L"\\Documents"},
                             {L"StartMenu", &kStartMenu, menu},
                             {L"Programs", &kPrograms, menu + L"\\Programs"},
                             {L"Startup", &kStartup, menu + L"\\Programs\\Startup"}};
    folders.push_back(roaming);
    folders.push_back(local);
    for (const Wanted& w : wanted) {
        rejected.clear();
        UserFolder f{w.name, L"", L"", L"", false};
        f.path = choose(known_folder(*w.id, token), w.standard, rejected);
        f.replaced = rejected;
        folders.push_back(f);
    }
    // TEMP and TMP: the user's own when it is the account's temporary folder
    // (in the profile, where Windows sets it for every account, or in the
    // local application data where that was moved) or a session's folder
    // right in it, in long form; else the one in the profile.
    const std::wstring standard_temp = profile + L"\\AppData\\Local\\Temp";
    const std::wstring moved_temp = local.path + L"\\Temp";
    for (const wchar_t* name : {L"TEMP", L"TMP"}) {
        UserFolder f{name, standard_temp, L"", L"", false};
        const std::wstring mine = value_of(name);
        if (!mine.empty()) {
            const std::wstring p = without_trailing_backslash(long_form(mine));
            if (is_full_path(p) && (temp_fits(standard_temp, p) || temp_fits(moved_temp, p)))
                f.path = p;
            else
                f.replaced = mine;
        }
        folders.push_back(f);
    }
    // The links on the way: below the profile (which only an administrator
    // can have moved, and which a standard user cannot replace), or below
    // the root of the drive or share of a folder elsewhere.
    for (UserFolder& f : folders) {
        const std::wstring base = inside(profile, f.path) ? profile : root_of(f.path);
        f.link = first_link(base, f.path, f.cloud);
    }
    if (token) CloseHandle(token);
    return folders;
}

bool moved_from_profile(const std::wstring& profile, const UserFolder& f) {
    const wchar_t* standard = f.name == L"AppData" ? L"\\AppData\\Roaming"
                            : f.name == L"LocalAppData" ? L"\\AppData\\Local" : nullptr;
    if (!standard) return false;
    return !same(without_trailing_backslash(f.path), without_trailing_backslash(profile) + standard);
}

std::wstring for_the_log(const std::wstring& value) {
    std::wstring out;
    for (wchar_t c : value) out += (c < 32 || c == L'"') ? L'?' : c;
    if (out.size() > 300) out = out.substr(0, 300) + L"...";
    return out;
}

}  // namespace duv

// What a file or folder is, by its identity (volume serial number and file
// id), never by the text of a path: a user can make C:\Windows.\System32 or
// C:\HOB. with a \\?\ path, and any form that rewrites a path (the trailing
// dot dropped, a short name expanded) would take it for the real folder.
#include "tool.h"

namespace duvtool {

namespace {

// A 32-bit program on 64-bit Windows sees the 32-bit system folder under the
// name System32; for the time an object is opened, this turns that off, so
// that System32 is the real (64-bit) one and SysWOW64 the 32-bit one.
class NativeView {
public:
    NativeView() {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        auto off = kernel ? reinterpret_cast<BOOL(WINAPI*)(PVOID*)>(
                                reinterpret_cast<void*>(GetProcAddress(kernel, "Wow64DisableWow64FsRedirection")))
                          : nullptr;
        revert_ = kernel ? reinterpret_cast<BOOL(WINAPI*)(PVOID)>(
                               reinterpret_cast<void*>(GetProcAddress(kernel, "Wow64RevertWow64FsRedirection")))
                         : nullptr;
        turned_off_ = off && revert_ && off(&old_);
    }
    ~NativeView() {
        if (turned_off_) revert_(old_);
    }

private:
    PVOID old_ = nullptr;
    BOOL(WINAPI* revert_)(PVOID) = nullptr;
    bool turned_off_ = false;
};

// A value of the system's CurrentVersion key in its native view (the 64-bit
// one on 64-bit Windows, for a 32-bit program too); "" when there is none.
std::wstring native_setting(const wchar_t* name) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return L"";
    wchar_t value[MAX_PATH];
    DWORD type = 0, size = sizeof value;
    std::wstring text;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size >= sizeof(wchar_t)) {
        text.assign(value, size / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0') text.pop_back();
        if (type == REG_EXPAND_SZ) {
            wchar_t expanded[MAX_PATH];
            DWORD n = ExpandEnvironmentStringsW(text.c_str(), expanded, MAX_PATH);
            text = n > 0 && n <= MAX_PATH ? std::wstring(expanded) : L"";
        }
    }
    RegCloseKey(key);
    return text;
}

}  // namespace

bool same(const FileId& a, const FileId& b) {
    return a.known && b.known && a.volume == b.volume && a.high == b.high && a.low == b.low;
}

FileId identity_of(const std::wstring& path) {
    FileId id;
    if (path.empty()) return id;
    // Component by component from the drive's root, each relative to the one
    // before, and no link on the way: a folder a user swapped for a link to
    // the system folder is not the system folder (the last step, when it is
    // a link, is the link itself).
    std::wstring plain = path;
    if (plain.compare(0, 8, L"\\\\?\\UNC\\") == 0) plain = L"\\\\" + plain.substr(8);
    else if (plain.compare(0, 4, L"\\\\?\\") == 0) plain = plain.substr(4);
    NativeView native;
    Handle h;
    std::wstring link;
    if (open_path(plain, FILE_READ_ATTRIBUTES, h, link, true)) return id;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h.get(), &info)) {
        id.volume = info.dwVolumeSerialNumber;
        id.high = info.nFileIndexHigh;
        id.low = info.nFileIndexLow;
        id.known = true;
    }
    return id;
}

std::wstring folder_of(const std::wstring& path) {
    size_t i = path.find_last_of(L'\\');
    return i == std::wstring::npos ? L"" : path.substr(0, i);
}

std::wstring last_part(const std::wstring& path) {
    size_t i = path.find_last_of(L'\\');
    return i == std::wstring::npos ? path : path.substr(i + 1);
}

bool place_is_known(const std::string& place) {
    return place == "windows" || place == "media-player";
}

Places known_places() {
    Places places;
    wchar_t folder[MAX_PATH];
    UINT n = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        const std::wstring windows(folder, n);
        for (const wchar_t* below : {L"", L"\\System32", L"\\SysWOW64", L"\\System32\\wbem", L"\\SysWOW64\\wbem"}) {
            FileId id = identity_of(windows + below);
            if (id.known) places["windows"].push_back(id);
        }
    }
    for (const wchar_t* setting : {L"ProgramFilesDir", L"ProgramFilesDir (x86)"}) {
        const std::wstring programs = native_setting(setting);
        if (programs.empty()) continue;
        FileId id = identity_of(programs + L"\\Windows Media Player");
        if (id.known) places["media-player"].push_back(id);
    }
    return places;
}

}  // namespace duvtool

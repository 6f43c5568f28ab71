// Walking a tree a user can write, through handles only. Every object is
// opened relative to the handle of its parent, which the walk holds from the
// drive's root down, and never through a link: a link is opened as itself.
// A folder is listed through its handle, in Unicode, hidden and system
// entries included; a listed name is one component and is only ever handed
// back to the file system relative to the handle it was listed in.
#include "tool.h"

namespace duvtool {

namespace {

// The few declarations of the system's native file interface the walk needs
// (ntdll is loaded in every process; it is looked up, not imported).
struct CountedText {
    USHORT length, maximum;
    PWSTR buffer;
};
struct ObjectAttributes {
    ULONG length;
    HANDLE root;
    CountedText* name;
    ULONG attributes;
    PVOID descriptor, quality;
};
struct IoStatus {
    union {
        LONG status;
        PVOID pointer;
    };
    ULONG_PTR information;
};
typedef LONG(NTAPI* CreateFn)(PHANDLE, ACCESS_MASK, ObjectAttributes*, IoStatus*, PLARGE_INTEGER, ULONG, ULONG,
                              ULONG, ULONG, PVOID, ULONG);
typedef LONG(NTAPI* QueryFolderFn)(HANDLE, HANDLE, PVOID, PVOID, IoStatus*, PVOID, ULONG, ULONG, BOOLEAN,
                                   CountedText*, BOOLEAN);
typedef LONG(NTAPI* SetInformationFn)(HANDLE, IoStatus*, PVOID, ULONG, ULONG);
typedef ULONG(NTAPI* ErrorFn)(LONG);
typedef WCHAR(NTAPI* UpcaseFn)(WCHAR);

const ULONG kObjCaseInsensitive = 0x40;
const ULONG kIdBothDirectoryInformation = 37, kRenameInformation = 10;
const ULONG kFileOpen = 1, kFileCreate = 2;
const ULONG kDirectoryFile = 0x1, kNonDirectoryFile = 0x40, kSynchronous = 0x20, kBackupIntent = 0x4000,
            kOpenReparsePoint = 0x200000;

struct Native {
    CreateFn create = nullptr;
    QueryFolderFn query_folder = nullptr;
    SetInformationFn set_information = nullptr;
    ErrorFn error = nullptr;
    UpcaseFn upcase = nullptr;
    Native() {
        HMODULE nt = GetModuleHandleW(L"ntdll.dll");
        if (!nt) return;
        create = reinterpret_cast<CreateFn>(reinterpret_cast<void*>(GetProcAddress(nt, "NtCreateFile")));
        query_folder =
            reinterpret_cast<QueryFolderFn>(reinterpret_cast<void*>(GetProcAddress(nt, "NtQueryDirectoryFile")));
        set_information = reinterpret_cast<SetInformationFn>(
            reinterpret_cast<void*>(GetProcAddress(nt, "NtSetInformationFile")));
        error = reinterpret_cast<ErrorFn>(reinterpret_cast<void*>(GetProcAddress(nt, "RtlNtStatusToDosError")));
        upcase = reinterpret_cast<UpcaseFn>(reinterpret_cast<void*>(GetProcAddress(nt, "RtlUpcaseUnicodeChar")));
    }
};

const Native& native() {
    static Native n;
    return n;
}

DWORD create_at(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG options, ULONG disposition,
                ULONG attributes, bool any_case, Handle& out) {
    const Native& n = native();
    // One component only: the system would walk a longer name's folders
    // itself, following any link among them.
    if (!n.create || name.empty() || name.size() > 32000 || name.find(L'\\') != std::wstring::npos)
        return ERROR_INVALID_NAME;
    CountedText text{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                     static_cast<USHORT>(name.size() * sizeof(wchar_t)), const_cast<PWSTR>(name.c_str())};
    ObjectAttributes oa{sizeof(ObjectAttributes), parent, &text, any_case ? kObjCaseInsensitive : 0, nullptr,
                        nullptr};
    IoStatus io{};
    HANDLE h = nullptr;
    LONG status = n.create(&h, access | SYNCHRONIZE, &oa, &io, nullptr, attributes,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
                           options | kSynchronous | kBackupIntent | kOpenReparsePoint, nullptr, 0);
    if (status < 0) return n.error ? n.error(status) : ERROR_GEN_FAILURE;
    out.reset(h);
    return 0;
}

// Bench build only: the folder _DuvBenchSwap names is swapped for a link
// (moved away to NAME.away; a link made in its place by the bench's host)
// once its parent is held, as a user's program would swap it at the moment
// an opportunistic lock tells it the tool is there. The shipping build has no such code.
#ifdef DUV_BENCH_HOOKS
std::wstring environment(const wchar_t* name) {
    wchar_t value[1024];
    DWORD n = GetEnvironmentVariableW(name, value, 1024);
    return n && n < 1024 ? std::wstring(value, n) : L"";
}
#endif

}  // namespace

void bench_swap(const std::wstring& path) {
#ifdef DUV_BENCH_HOOKS
    const std::wstring swap = environment(L"_DuvBenchSwap");
    if (swap.empty() || !same_name(swap, path)) return;
    if (GetFileAttributesW(L"C:\\SimBench\\swap-done.txt") != INVALID_FILE_ATTRIBUTES) return;
    const std::wstring away = path + L".away";
    if (!MoveFileW(path.c_str(), away.c_str())) return;
    // Wine makes no link from inside (its junctions are refused, its
    // symbolic links a stub, a link moved by name moves its target): the
    // bench's host makes it, asked through C:\SimBench, while this waits.
    HANDLE ask = CreateFileW(L"C:\\SimBench\\swap-now.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ask != INVALID_HANDLE_VALUE) CloseHandle(ask);
    for (int i = 0; i < 1200 && GetFileAttributesW(L"C:\\SimBench\\swap-done.txt") == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(100);
#else
    (void)path;
#endif
}

bool bench_holds(const std::wstring& path) {
#ifdef DUV_BENCH_HOOKS
    const std::wstring held = environment(L"_DuvBenchHeld");
    if (held.empty() || held.size() < path.size() || !same_name(held.substr(0, path.size()), path)) return false;
    return held.size() == path.size() || held[path.size()] == L'\\';
#else
    (void)path;
    return false;
#endif
}

void Handle::reset(HANDLE h) {
    if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = h;
}

DWORD open_at(HANDLE parent, const std::wstring& name, ACCESS_MASK access, Handle& out, bool any_case) {
    DWORD e = create_at(parent, name, access, 0, kFileOpen, 0, any_case, out);
    // A descriptor Windows lets nobody but its owner change: the privileges
    // the remover holds open it for what a backup may do.
    if (e == ERROR_ACCESS_DENIED && (access & (WRITE_DAC | WRITE_OWNER | ACCESS_SYSTEM_SECURITY)))
        e = create_at(parent, name, access & ~(WRITE_DAC | WRITE_OWNER | ACCESS_SYSTEM_SECURITY), 0, kFileOpen, 0,
                      any_case, out);
    return e;
}

std::vector<BYTE> rename_request(HANDLE folder, const std::wstring& target) {
    // The system's own layout: whether to replace, the folder the name is
    // relative to, the name's length in bytes, the name.
    std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = folder;
    info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    memcpy(info->FileName, target.c_str(), info->FileNameLength);
    return buffer;
}

DWORD rename_at(HANDLE obj, HANDLE folder, const std::wstring& name) {
    const Native& n = native();
    if (!n.set_information) return ERROR_NOT_SUPPORTED;
    if (name.empty() || name.size() > 32000 || name.find(L'\\') != std::wstring::npos) return ERROR_INVALID_NAME;
    std::vector<BYTE> request = rename_request(folder, name);
    IoStatus io{};
    const LONG status = n.set_information(obj, &io, request.data(), static_cast<ULONG>(request.size()), kRenameInformation);
    if (status >= 0) return 0;
    return n.error ? n.error(status) : ERROR_GEN_FAILURE;
}

DWORD make_folder_at(HANDLE parent, const std::wstring& name, Handle& out) {
    return create_at(parent, name, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES |
                     FILE_WRITE_ATTRIBUTES | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | READ_CONTROL | WRITE_DAC |
                     WRITE_OWNER | DELETE,
                     kDirectoryFile, kFileCreate, FILE_ATTRIBUTE_DIRECTORY, false, out);
}

DWORD make_file_at(HANDLE parent, const std::wstring& name, Handle& out) {
    return create_at(parent, name, GENERIC_WRITE | FILE_READ_ATTRIBUTES | READ_CONTROL | WRITE_DAC | WRITE_OWNER |
                     DELETE, kNonDirectoryFile, kFileCreate, FILE_ATTRIBUTE_NORMAL, false, out);
}

DWORD open_path(const std::wstring& path, ACCESS_MASK access, Handle& out, std::wstring& link, bool last_may_be_link) {
    link.clear();
    std::vector<std::wstring> parts;
    std::wstring base;
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') {
        base = L"\\\\?\\" + path.substr(0, 3);
        for (size_t i = 3; i < path.size();) {
            size_t j = path.find(L'\\', i);
            if (j == std::wstring::npos) j = path.size();
            if (j > i) parts.push_back(path.substr(i, j - i));
            i = j + 1;
        }
    } else if (path.compare(0, 2, L"\\\\") == 0 && path.compare(0, 4, L"\\\\?\\") != 0) {
        // \\server\share\...: the share is the base.
        size_t s = path.find(L'\\', 2);
        size_t e = s == std::wstring::npos ? std::wstring::npos : path.find(L'\\', s + 1);
        if (s == std::wstring::npos) return ERROR_BAD_PATHNAME;
        base = L"\\\\?\\UNC\\" + path.substr(2, e == std::wstring::npos ? std::wstring::npos : e - 2) + L"\\";
        for (size_t i = e == std::wstring::npos ? path.size() : e + 1; i < path.size();) {
            size_t j = path.find(L'\\', i);
            if (j == std::wstring::npos) j = path.size();
            if (j > i) parts.push_back(path.substr(i, j - i));
            i = j + 1;
        }
    } else {
        return ERROR_BAD_PATHNAME;
    }
    for (const std::wstring& p : parts)
        if (p == L"." || p == L"..") return ERROR_BAD_PATHNAME;
    Handle here(CreateFileW(base.c_str(), parts.empty() ? access : FILE_TRAVERSE | FILE_LIST_DIRECTORY |
                            FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!here.valid()) return GetLastError();
    std::wstring walked = path.substr(0, path.compare(0, 2, L"\\\\") == 0 ? base.size() - 6 : 2);
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        Handle next;
        DWORD e = open_at(here.get(), parts[i],
                          last ? access | FILE_READ_ATTRIBUTES : FILE_TRAVERSE | FILE_LIST_DIRECTORY |
                          FILE_READ_ATTRIBUTES, next, true);
        if (e) return e;
        walked += L"\\" + parts[i];
        Facts f = facts_at(here.get(), parts[i], next.get());
        if (f.link && !(last && last_may_be_link)) {
            link = walked;
            return ERROR_REPARSE_TAG_MISMATCH;
        }
        if (!last && !f.folder) return ERROR_PATH_NOT_FOUND;
        here = std::move(next);
    }
    out = std::move(here);
    return 0;
}

DWORD open_folder_under(const std::wstring& base, const std::wstring& path, ACCESS_MASK access, Handle& out,
                        std::wstring& link, bool trust_base) {
    link.clear();
    const bool below = !base.empty() && path.size() >= base.size() && same_name(path.substr(0, base.size()), base) &&
                       (path.size() == base.size() || path[base.size()] == L'\\' || base.back() == L'\\');
    if (!below) return ERROR_BAD_PATHNAME;
    const ACCESS_MASK list = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
    Handle at;
    if (trust_base) {
        at.reset(CreateFileW((L"\\\\?\\" + base).c_str(), list, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!at.valid()) return GetLastError();
    } else {
        DWORD e = open_path(base, list, at, link);
        if (e) return e;
        if (base.size() > 3 && !facts_of(at.get()).folder) return ERROR_PATH_NOT_FOUND;
    }
    std::wstring walked = base;
    const std::wstring rest = path.substr(base.size());
    std::vector<std::wstring> parts;
    for (size_t a = 0; a < rest.size();) {
        while (a < rest.size() && rest[a] == L'\\') ++a;
        size_t b = rest.find(L'\\', a);
        if (b == std::wstring::npos) b = rest.size();
        if (b > a) parts.push_back(rest.substr(a, b - a));
        a = b + 1;
    }
    for (const std::wstring& p : parts)
        if (p == L"." || p == L"..") return ERROR_BAD_PATHNAME;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::wstring& part = parts[i];
        bench_swap(joined(walked, part));
        Handle next;
        if (DWORD e = open_at(at.get(), part, i + 1 == parts.size() ? access | list : list, next, true)) return e;
        walked = joined(walked, part);
        const Facts f = facts_at(at.get(), part, next.get());
        if (f.link) {
            link = walked;
            return ERROR_REPARSE_TAG_MISMATCH;
        }
        if (!f.folder) return ERROR_PATH_NOT_FOUND;
        at = std::move(next);
    }
    out = std::move(at);
    return 0;
}

// The entry NAME of the held FOLDER as its listing shows it, asked for alone
// (a folder a user filled with many entries is not listed whole for each):
// through a second handle on the same folder, as the system keeps the first
// name asked for on a handle for all its later listings. Letter case is
// ignored, as in the whole listing. False when it cannot be asked so (a name
// with a wildcard, a system without the call).
static bool entry_alone(HANDLE folder, const std::wstring& name, Listed& out) {
    const Native& n = native();
    if (!n.create || !n.query_folder || name.empty() || name.size() > 255 ||
        name.find_first_of(L"*?<>\"\\") != std::wstring::npos)
        return false;
    CountedText none{0, 0, nullptr};
    ObjectAttributes oa{sizeof(ObjectAttributes), folder, &none, 0, nullptr, nullptr};
    IoStatus io{};
    HANDLE again = nullptr;
    if (n.create(&again, FILE_LIST_DIRECTORY | SYNCHRONIZE, &oa, &io, nullptr, 0,
                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kFileOpen,
                 kDirectoryFile | kSynchronous | kBackupIntent | kOpenReparsePoint, nullptr, 0) < 0)
        return false;
    Handle h(again);
    alignas(8) unsigned char buffer[sizeof(FILE_ID_BOTH_DIR_INFO) + 256 * sizeof(wchar_t)];
    CountedText text{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                     static_cast<USHORT>(name.size() * sizeof(wchar_t)), const_cast<PWSTR>(name.c_str())};
    if (n.query_folder(h.get(), nullptr, nullptr, nullptr, &io, buffer, sizeof buffer, kIdBothDirectoryInformation,
                       TRUE, &text, TRUE) < 0)
        return false;
    const auto d = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer);
    out.name.assign(d->FileName, d->FileNameLength / sizeof(wchar_t));
    if (!same_name(out.name, name)) return false;
    out.attributes = d->FileAttributes;
    out.tag = (d->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? (d->EaSize ? d->EaSize : 0xFFFFFFFF) : 0;
    return true;
}

bool listed_as_link(HANDLE folder, const std::wstring& name) {
    Listed alone;
    if (entry_alone(folder, name, alone)) return duv::tag_is_link(alone.tag);
    std::vector<Listed> listed;
    if (!list_folder(folder, listed)) return false;
    for (const Listed& l : listed)
        if (same_name(l.name, name)) return duv::tag_is_link(l.tag);
    return false;
}

Facts facts_at(HANDLE parent, const std::wstring& name, HANDLE h) {
    Facts f = facts_of(h);
    if (!f.link && listed_as_link(parent, name)) {
        f.link = true;
        if (!f.tag) f.tag = 0xFFFFFFFF;
    }
    return f;
}

Facts facts_of(HANDLE h) {
    Facts f;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) {
        f.known = true;
        f.attributes = tag.FileAttributes;
        f.tag = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? (tag.ReparseTag ? tag.ReparseTag : 0xFFFFFFFF)
                                                                      : 0;
    } else {
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(h, &info)) return f;
        f.known = true;
        f.attributes = info.dwFileAttributes;
        f.tag = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? 0xFFFFFFFF : 0;
    }
    f.folder = (f.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    f.link = duv::tag_is_link(f.tag);
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info)) {
        f.volume = info.dwVolumeSerialNumber;
        f.names = info.nNumberOfLinks ? info.nNumberOfLinks : 1;
        f.created = info.ftCreationTime;
        f.accessed = info.ftLastAccessTime;
        f.written = info.ftLastWriteTime;
    }
    return f;
}

bool list_folder(HANDLE folder, std::vector<Listed>& out) {
    out.clear();
    std::vector<unsigned char> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS how = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(folder, how, buffer.data(), static_cast<DWORD>(buffer.size()))) {
            DWORD e = GetLastError();
            return e == ERROR_NO_MORE_FILES || (e == ERROR_FILE_NOT_FOUND && how == FileIdBothDirectoryRestartInfo);
        }
        how = FileIdBothDirectoryInfo;
        size_t at = 0;
        for (;;) {
            auto d = reinterpret_cast<FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
            Listed l;
            l.name.assign(d->FileName, d->FileNameLength / sizeof(wchar_t));
            l.short_name.assign(d->ShortName, d->ShortNameLength / sizeof(wchar_t));
            l.attributes = d->FileAttributes;
            // For a reparse point the entry's EA size holds its tag.
            l.tag = (d->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? (d->EaSize ? d->EaSize : 0xFFFFFFFF) : 0;
            if (l.name != L"." && l.name != L"..") out.push_back(l);
            if (!d->NextEntryOffset) break;
            at += d->NextEntryOffset;
        }
    }
}

wchar_t upcase(wchar_t c) {
    const Native& n = native();
    if (n.upcase) return n.upcase(c);
    if (c < 128) return c >= L'a' && c <= L'z' ? c - 32 : c;
    wchar_t s[2] = {c, 0};
    CharUpperBuffW(s, 1);
    return s[0];
}

std::wstring folded(const std::wstring& s) {
    std::wstring u(s);
    for (wchar_t& c : u) c = upcase(c);
    return u;
}

bool same_name(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && upcase(a[i]) != upcase(b[i])) return false;
    return true;
}

bool wildcard(const std::wstring& pattern, const std::wstring& name) {
    // * any run of characters (an empty one too), ? one character; letter
    // case ignored as the file system ignores it.
    size_t p = 0, n = 0, star = std::wstring::npos, back = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            back = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || upcase(pattern[p]) == upcase(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::wstring::npos) {
            p = star + 1;
            n = ++back;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

std::wstring joined(const std::wstring& folder, const std::wstring& name) {
    return !folder.empty() && folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

std::wstring utf8_to_wide(const std::string& s) {
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
    return w;
}

std::string wide_to_utf8(const std::wstring& w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

std::vector<std::wstring> wide_arguments() {
    // The command line as the interpreter passed it, in Unicode (argv has
    // been through the code page): the usual rules of quotes and backslashes.
    std::vector<std::wstring> args;
    const wchar_t* c = GetCommandLineW();
    while (*c) {
        while (*c == L' ' || *c == L'\t') ++c;
        if (!*c) break;
        std::wstring arg;
        bool quoted = false;
        while (*c && (quoted || (*c != L' ' && *c != L'\t'))) {
            size_t slashes = 0;
            while (*c == L'\\') {
                ++slashes;
                ++c;
            }
            if (*c == L'"') {
                arg.append(slashes / 2, L'\\');
                if (slashes % 2) {
                    arg += L'"';
                } else if (quoted && c[1] == L'"') {
                    arg += L'"';
                    ++c;
                } else {
                    quoted = !quoted;
                }
                ++c;
            } else {
                arg.append(slashes, L'\\');
                // A backslash ends a word as any character does: "C:\ --x"
                // is two words.
                if (*c && (quoted || (*c != L' ' && *c != L'\t'))) arg += *c++;
            }
        }
        args.push_back(arg);
    }
    return args;
}

}  // namespace duvtool

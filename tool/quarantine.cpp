// The quarantine, C:\DUV\Quarantine: what a run removes is moved there by
// its handle (a rename on the same volume, nothing walked by name), under a
// neutral number, into the run's own folder; the ten newest runs are kept.
// Each object that arrives gets the protected descriptor (owner
// Administrators; Administrators and the system full control, nobody else any
// right; nothing inherited), so that no standard user can change or run
// what is kept. What restore needs stays beside it: the original full path
// and kind in the run's Items.txt (UTF-8), and for every object of the item
// its attributes, times and original descriptor in N.facts.
#include "tool.h"

#include <algorithm>
#include <sddl.h>

namespace duvtool {

const wchar_t kQuarantinePath[] = L"C:\\DUV\\Quarantine";

namespace {

const wchar_t kProtectedSddl[] = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
const wchar_t kItemsName[] = L"Items.txt";
const wchar_t kRestoreBat[] = L"C:\\DUV\\Restore.bat";
const char kBom[] = "\xEF\xBB\xBF";
// What the walk over a kept tree asks of each object.
const ACCESS_MASK kKeepAccess = READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;

// The protected descriptor, made once.
PSECURITY_DESCRIPTOR protected_descriptor() {
    static PSECURITY_DESCRIPTOR sd = [] {
        PSECURITY_DESCRIPTOR d = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kProtectedSddl, SDDL_REVISION_1, &d, nullptr))
            d = nullptr;
        return d;
    }();
    return sd;
}

std::wstring descriptor_text(HANDLE h) {
    DWORD need = 0;
    const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                      DACL_SECURITY_INFORMATION;
    GetKernelObjectSecurity(h, what, nullptr, 0, &need);
    if (!need) return L"";
    std::vector<BYTE> sd(need);
    if (!GetKernelObjectSecurity(h, what, sd.data(), need, &need)) return L"";
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(sd.data(), SDDL_REVISION_1, what, &text, nullptr))
        return L"";
    std::wstring s(text);
    LocalFree(text);
    return s;
}

bool give_descriptor(HANDLE h, PSECURITY_DESCRIPTOR sd, bool with_group) {
    SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (with_group) what |= GROUP_SECURITY_INFORMATION;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (GetSecurityDescriptorControl(sd, &control, &revision))
        what |= (control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                              : UNPROTECTED_DACL_SECURITY_INFORMATION;
    return SetKernelObjectSecurity(h, what, sd) != 0;
}

std::wstring hex64(const FILETIME& t) {
    wchar_t b[24];
    swprintf(b, 24, L"%08lX%08lX", static_cast<unsigned long>(t.dwHighDateTime),
             static_cast<unsigned long>(t.dwLowDateTime));
    return b;
}

FILETIME from_hex(const std::wstring& s) {
    unsigned long long v = wcstoull(s.c_str(), nullptr, 16);
    FILETIME t;
    t.dwHighDateTime = static_cast<DWORD>(v >> 32);
    t.dwLowDateTime = static_cast<DWORD>(v);
    return t;
}

std::vector<std::wstring> split(const std::wstring& line, wchar_t at) {
    std::vector<std::wstring> f;
    size_t i = 0;
    for (;;) {
        size_t j = line.find(at, i);
        f.push_back(line.substr(i, j == std::wstring::npos ? std::wstring::npos : j - i));
        if (j == std::wstring::npos) break;
        i = j + 1;
    }
    return f;
}

bool read_all(HANDLE f, std::string& bytes) {
    char buffer[65536];
    DWORD n = 0;
    LARGE_INTEGER zero{};
    SetFilePointerEx(f, zero, nullptr, FILE_BEGIN);
    bytes.clear();
    while (ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    return true;
}

bool write_all(HANDLE f, const std::string& bytes) {
    DWORD n = 0;
    return WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n == bytes.size();
}

std::vector<std::wstring> text_lines(const std::string& bytes) {
    std::string b = bytes.compare(0, 3, kBom) == 0 ? bytes.substr(3) : bytes;
    std::vector<std::wstring> out;
    for (const std::wstring& l : split(utf8_to_wide(b), L'\n')) {
        std::wstring line = l;
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

// Appends TEXT (UTF-8) to the file NAME of the held FOLDER, made with a byte
// order mark when it is not there yet.
bool append_at(HANDLE folder, const std::wstring& name, const std::wstring& text) {
    Handle f;
    std::string bytes = wide_to_utf8(text);
    if (open_at(folder, name, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, f) == 0) {
        if (facts_of(f.get()).link) return false;
        return write_all(f.get(), bytes);
    }
    if (make_file_at(folder, name, f)) return false;
    give_descriptor(f.get(), protected_descriptor(), false);
    return write_all(f.get(), kBom + bytes);
}

bool read_at(HANDLE folder, const std::wstring& name, std::vector<std::wstring>& lines) {
    Handle f;
    if (open_at(folder, name, GENERIC_READ, f)) return false;
    std::string bytes;
    read_all(f.get(), bytes);
    lines = text_lines(bytes);
    return true;
}

bool rewrite_at(HANDLE folder, const std::wstring& name, const std::vector<std::wstring>& lines) {
    Handle f;
    if (open_at(folder, name, GENERIC_READ | GENERIC_WRITE, f)) return false;
    std::wstring text;
    for (const std::wstring& l : lines) text += l + L"\r\n";
    LARGE_INTEGER zero{};
    return SetFilePointerEx(f.get(), zero, nullptr, FILE_BEGIN) && write_all(f.get(), kBom + wide_to_utf8(text)) &&
           SetEndOfFile(f.get());
}

// The facts of the held OBJ and everything below it (never entering a
// link), one line each, relative path first; each object then gets the
// protected descriptor when PROTECT.
void keep_tree(HANDLE obj, const std::wstring& rel, std::wstring& out, bool protect, unsigned& unprotected,
               unsigned depth = 0) {
    Facts f = facts_of(obj);
    out += rel + L"\t" + std::to_wstring(f.attributes) + L"\t" + hex64(f.created) + L"\t" + hex64(f.accessed) +
           L"\t" + hex64(f.written) + L"\t" + descriptor_text(obj) + L"\r\n";
    // A file with other hard links is one object with them: its descriptor
    // is theirs too (a user links a system file into a folder the run
    // empties), so it keeps it, and the item says so.
    if (protect && !f.folder && f.names > 1) ++unprotected;
    else if (protect && !give_descriptor(obj, protected_descriptor(), false)) ++unprotected;
    if (!f.folder || f.link) return;
    std::vector<Listed> children;
    if (depth >= kDeepest) {
        ++unprotected;
        return;
    }
    if (!list_folder(obj, children)) return;
    for (const Listed& c : children) {
        Handle h;
        const bool folder = (c.attributes & FILE_ATTRIBUTE_DIRECTORY) && !(c.attributes & FILE_ATTRIBUTE_REPARSE_POINT);
        if (open_at(obj, c.name, kKeepAccess | (folder ? FILE_LIST_DIRECTORY : 0), h) &&
            open_at(obj, c.name, READ_CONTROL | FILE_READ_ATTRIBUTES | (folder ? FILE_LIST_DIRECTORY : 0), h)) {
            ++unprotected;
            continue;
        }
        keep_tree(h.get(), rel.empty() ? c.name : rel + L"\\" + c.name, out, protect, unprotected, depth + 1);
    }
}

bool is_number(const std::wstring& s) {
    return !s.empty() && s.size() < 9 && s.find_first_not_of(L"0123456789") == std::wstring::npos;
}

// Deletes the held OBJ and everything below it, never entering a link.
bool delete_tree(HANDLE obj, unsigned depth = 0) {
    Facts f = facts_of(obj);
    bool all = true;
    if (depth >= kDeepest) return false;
    if (f.folder && !f.link) {
        std::vector<Listed> children;
        list_folder(obj, children);
        for (const Listed& c : children) {
            Handle h;
            const bool folder = (c.attributes & FILE_ATTRIBUTE_DIRECTORY) && !(c.attributes & FILE_ATTRIBUTE_REPARSE_POINT);
            if (open_at(obj, c.name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES |
                        (folder ? FILE_LIST_DIRECTORY : 0), h)) {
                all = false;
                continue;
            }
            all = delete_tree(h.get(), depth + 1) && all;
        }
    }
    if (f.attributes & FILE_ATTRIBUTE_READONLY) {
        FILE_BASIC_INFO b{};
        b.FileAttributes = (f.attributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_NORMAL;
        b.FileAttributes &= ~(f.attributes & FILE_ATTRIBUTE_DIRECTORY ? FILE_ATTRIBUTE_NORMAL : 0);
        SetFileInformationByHandle(obj, FileBasicInfo, &b, sizeof b);
    }
    FILE_DISPOSITION_INFO d{TRUE};
    return SetFileInformationByHandle(obj, FileDispositionInfo, &d, sizeof d) && all;
}

struct Run {
    std::wstring name;
    FILETIME created{};
};

// The run folders of the held quarantine, newest first.
std::vector<Run> runs_of(HANDLE quarantine) {
    std::vector<Listed> listed;
    std::vector<Run> runs;
    list_folder(quarantine, listed);
    for (const Listed& l : listed) {
        if (!(l.attributes & FILE_ATTRIBUTE_DIRECTORY) || (l.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        Handle h;
        if (open_at(quarantine, l.name, FILE_READ_ATTRIBUTES, h)) continue;
        Facts f = facts_of(h.get());
        if (f.link || !f.folder) continue;
        runs.push_back({l.name, f.created});
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        int c = CompareFileTime(&a.created, &b.created);
        return c != 0 ? c > 0 : a.name > b.name;
    });
    return runs;
}

bool open_quarantine(Handle& q, bool make) {
    std::wstring link;
    DWORD e = open_path(kQuarantinePath, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES |
                        FILE_ADD_SUBDIRECTORY | FILE_ADD_FILE | FILE_DELETE_CHILD, q, link);
    if (e == 0) return facts_of(q.get()).folder;
    if (!make || (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND)) return false;
    Handle duv;
    if (open_path(L"C:\\DUV", FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_ADD_SUBDIRECTORY, duv, link)) return false;
    if (make_folder_at(duv.get(), L"Quarantine", q)) return false;
    give_descriptor(q.get(), protected_descriptor(), false);
    return true;
}

void write_out(const std::wstring& line) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0, n = 0;
    const std::wstring text = line + L"\r\n";
    if (GetConsoleMode(out, &mode)) {
        WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
    } else {
        const std::string bytes = wide_to_utf8(text);
        WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    }
}

std::wstring when(const FILETIME& t) {
    FILETIME local;
    SYSTEMTIME s;
    if (!FileTimeToLocalFileTime(&t, &local) || !FileTimeToSystemTime(&local, &s)) return L"";
    wchar_t b[40];
    swprintf(b, 40, L"%04u-%02u-%02u %02u:%02u", s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute);
    return b;
}

}  // namespace

void take_backup_privileges() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
    for (const wchar_t* name : {L"SeBackupPrivilege", L"SeRestorePrivilege", L"SeTakeOwnershipPrivilege",
                                L"SeSecurityPrivilege"}) {
        TOKEN_PRIVILEGES p{};
        p.PrivilegeCount = 1;
        p.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (LookupPrivilegeValueW(nullptr, name, &p.Privileges[0].Luid))
            AdjustTokenPrivileges(token, FALSE, &p, sizeof p, nullptr, nullptr);
    }
    CloseHandle(token);
}

DWORD move_by_handle(HANDLE obj, HANDLE folder, const std::wstring& folder_path, const std::wstring& name,
                     bool folder_is_admins) {
    DWORD e = rename_at(obj, folder, name);
    if (e == 0 || (e != ERROR_INVALID_PARAMETER && e != ERROR_NOT_SUPPORTED && e != ERROR_INVALID_HANDLE &&
                   e != ERROR_INVALID_FUNCTION))
        return e;
    // The same through the system's documented call, relative as well; then,
    // for the quarantine's own folders only, the full target.
    for (int how = 0; how < (folder_is_admins ? 2 : 1); ++how) {
        std::vector<BYTE> request =
            how == 0 ? rename_request(folder, name) : rename_request(nullptr, L"\\??\\" + joined(folder_path, name));
        if (SetFileInformationByHandle(obj, FileRenameInfo, request.data(), static_cast<DWORD>(request.size())))
            return 0;
        e = GetLastError();
        if (e != ERROR_INVALID_PARAMETER && e != ERROR_NOT_SUPPORTED && e != ERROR_INVALID_HANDLE) return e;
    }
    return e;
}

bool Quarantine::open() {
    if (run_.valid()) return true;
    wchar_t value[512];
    DWORD n = GetEnvironmentVariableW(L"_DuvQuarantine", value, 512);
    if (!n || n >= 512) return false;
    const std::wstring path(value, n);
    const std::wstring base = std::wstring(kQuarantinePath) + L"\\";
    if (path.compare(0, base.size(), base) != 0) return false;
    const std::wstring run = path.substr(base.size());
    if (run.empty() || run.find_first_not_of(L"0123456789-") != std::wstring::npos) return false;
    Handle q;
    if (!open_quarantine(q, true)) return false;
    const ACCESS_MASK access = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | FILE_ADD_FILE |
                               FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD;
    if (open_at(q.get(), run, access, run_)) {
        if (make_folder_at(q.get(), run, run_)) return false;
        give_descriptor(run_.get(), protected_descriptor(), false);
    }
    Facts f = facts_of(run_.get());
    if (!f.folder || f.link) {
        run_.reset(nullptr);
        return false;
    }
    path_ = path;
    return true;
}

unsigned Quarantine::next_number() {
    if (next_ == 0) {
        next_ = 1;
        std::vector<Listed> listed;
        list_folder(run_.get(), listed);
        for (const Listed& l : listed) {
            std::wstring stem = l.name.substr(0, l.name.find(L'.'));
            if (is_number(stem)) next_ = std::max<unsigned>(next_, std::wcstoul(stem.c_str(), nullptr, 10) + 1);
        }
    }
    return next_++;
}

std::wstring Quarantine::add_item(const std::wstring& kind, const std::wstring& original, const std::wstring& state,
                                  unsigned n) {
    append_at(run_.get(), kItemsName, std::to_wstring(n) + L"\t" + kind + L"\t" + original + L"\t" + state + L"\r\n");
    return joined(path_, std::to_wstring(n));
}

std::wstring Quarantine::take(HANDLE obj, const std::wstring& kind, const std::wstring& original, DWORD& error) {
    if (!open()) {
        error = ERROR_PATH_NOT_FOUND;
        return L"";
    }
    for (int tries = 0; tries < 1000; ++tries) {
        const unsigned n = next_number();
        error = move_by_handle(obj, run_.get(), path_, std::to_wstring(n), true);
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) continue;
        if (error) return L"";
        std::wstring facts;
        unsigned unprotected = 0;
        keep_tree(obj, L"", facts, true, unprotected);
        append_at(run_.get(), std::to_wstring(n) + L".facts", facts);
        return add_item(kind, original, unprotected ? L"quarantined (not all protected)" : L"quarantined", n);
    }
    return L"";
}

std::wstring Quarantine::take_in_part(HANDLE obj, const std::wstring& original, Handle& made) {
    if (!open()) return L"";
    for (int tries = 0; tries < 1000; ++tries) {
        const unsigned n = next_number();
        DWORD e = make_folder_at(run_.get(), std::to_wstring(n), made);
        if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) continue;
        if (e) return L"";
        give_descriptor(made.get(), protected_descriptor(), false);
        // The folder's own facts are those of the one that stays.
        Facts f = facts_of(obj);
        append_at(run_.get(), std::to_wstring(n) + L".facts",
                  L"\t" + std::to_wstring(f.attributes) + L"\t" + hex64(f.created) + L"\t" + hex64(f.accessed) +
                      L"\t" + hex64(f.written) + L"\t" + descriptor_text(obj) + L"\r\n");
        return add_item(L"folder", original, L"quarantined in part", n);
    }
    return L"";
}

void keep_moved(const std::wstring& item, HANDLE obj, const std::wstring& rel) {
    // An object moved into an item kept in part: its facts go with the item's.
    Handle run;
    std::wstring link;
    const std::wstring number = item.substr(item.find_last_of(L'\\') + 1);
    if (open_path(item.substr(0, item.find_last_of(L'\\')), FILE_LIST_DIRECTORY | FILE_ADD_FILE |
                  FILE_READ_ATTRIBUTES | FILE_TRAVERSE, run, link))
        return;
    std::wstring facts;
    unsigned unprotected = 0;
    keep_tree(obj, rel, facts, true, unprotected);
    append_at(run.get(), number + L".facts", facts);
}

std::wstring Quarantine::save_copy(HANDLE source, const std::wstring& kind, const std::wstring& original,
                                   DWORD& error) {
    if (!open()) {
        error = ERROR_PATH_NOT_FOUND;
        return L"";
    }
    for (int tries = 0; tries < 1000; ++tries) {
        const unsigned n = next_number();
        Handle copy;
        error = make_file_at(run_.get(), std::to_wstring(n), copy);
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) continue;
        if (error) return L"";
        std::string bytes;
        read_all(source, bytes);
        if (!write_all(copy.get(), bytes)) {
            error = GetLastError();
            return L"";
        }
        Facts f = facts_of(source);
        FILE_BASIC_INFO b{};
        b.CreationTime.LowPart = f.created.dwLowDateTime;
        b.CreationTime.HighPart = static_cast<LONG>(f.created.dwHighDateTime);
        b.LastAccessTime.LowPart = f.accessed.dwLowDateTime;
        b.LastAccessTime.HighPart = static_cast<LONG>(f.accessed.dwHighDateTime);
        b.LastWriteTime.LowPart = f.written.dwLowDateTime;
        b.LastWriteTime.HighPart = static_cast<LONG>(f.written.dwHighDateTime);
        SetFileInformationByHandle(copy.get(), FileBasicInfo, &b, sizeof b);
        give_descriptor(copy.get(), protected_descriptor(), false);
        append_at(run_.get(), std::to_wstring(n) + L".facts",
                  L"\t" + std::to_wstring(f.attributes) + L"\t" + hex64(f.created) + L"\t" + hex64(f.accessed) +
                      L"\t" + hex64(f.written) + L"\t" + descriptor_text(source) + L"\r\n");
        return add_item(kind, original, L"saved", n);
    }
    return L"";
}

void Quarantine::mark(const std::wstring& item, const std::wstring& state) {
    const std::wstring number = item.substr(item.find_last_of(L'\\') + 1);
    std::vector<std::wstring> lines;
    if (!read_at(run_.get(), kItemsName, lines)) return;
    for (std::wstring& l : lines) {
        std::vector<std::wstring> f = split(l, L'\t');
        if (f.size() >= 4 && f[0] == number) l = f[0] + L"\t" + f[1] + L"\t" + f[2] + L"\t" + state;
    }
    rewrite_at(run_.get(), kItemsName, lines);
}

int begin() {
    take_backup_privileges();
    Quarantine q;
    if (!q.open()) {
        duv::say("DUV's quarantine could not be made; nothing the run removes can be kept.");
        return 1;
    }
    // The ten newest earlier runs that kept anything stay; a run folder that
    // holds nothing at all goes (a run that found nothing to remove), and
    // this run's own is never counted or touched, whatever the clock said
    // when the others were made.
    Handle all;
    if (open_quarantine(all, false)) {
        const std::wstring mine = last_part(q.path());
        size_t kept = 0;
        for (const Run& r : runs_of(all.get())) {
            if (same_name(r.name, mine)) continue;
            Handle h;
            if (open_at(all.get(), r.name, DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                        h))
                continue;
            std::vector<Listed> in;
            if (!list_folder(h.get(), in)) continue;
            if (!in.empty() && ++kept <= kRunsKept) continue;
            delete_tree(h.get());
        }
    }
    // The restore tool: the carried tool, from the launcher's private folder.
    const std::string bat =
        "@echo off\r\n"
        "if not exist \"C:\\DUV\\Private\\DUVTool.exe\" (echo DUV's tool is not in C:\\DUV\\Private: run DUV.exe "
        "again to have it back.& exit /b 1)\r\n"
        "\"C:\\DUV\\Private\\DUVTool.exe\" restore %*\r\n";
    HANDLE f = CreateFileW(kRestoreBat, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        write_all(f, bat);
        CloseHandle(f);
    }
    // The record begins here, in UTF-8, when no section has begun it.
    HANDLE r = CreateFileW(kRecordPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (r != INVALID_HANDLE_VALUE) {
        write_all(r, std::string(kBom) + kRecordHeader + "\r\n");
        CloseHandle(r);
    }
    return 0;
}

namespace {

struct Item {
    std::wstring number, kind, original, state;
};

std::vector<Item> items_of(HANDLE run) {
    std::vector<std::wstring> lines;
    std::vector<Item> items;
    read_at(run, kItemsName, lines);
    for (const std::wstring& l : lines) {
        std::vector<std::wstring> f = split(l, L'\t');
        if (f.size() >= 4 && is_number(f[0])) items.push_back({f[0], f[1], f[2], f[3]});
    }
    return items;
}

// Puts a recorded row's attributes and times back on the held object AT.
void put_times_back(HANDLE at, const std::vector<std::wstring>& r) {
    FILE_BASIC_INFO b{};
    auto put = [](LARGE_INTEGER& to, const FILETIME& t) {
        to.LowPart = t.dwLowDateTime;
        to.HighPart = static_cast<LONG>(t.dwHighDateTime);
    };
    put(b.CreationTime, from_hex(r[2]));
    put(b.LastAccessTime, from_hex(r[3]));
    put(b.LastWriteTime, from_hex(r[4]));
    b.FileAttributes = static_cast<DWORD>(wcstoul(r[1].c_str(), nullptr, 10));
    if (!b.FileAttributes) b.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    b.FileAttributes &= ~(FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_COMPRESSED |
                          FILE_ATTRIBUTE_ENCRYPTED);
    SetFileInformationByHandle(at, FileBasicInfo, &b, sizeof b);
}

// The recorded rows (relative path, attributes, three times, descriptor) of
// the object recorded under UNDER ("" for the item itself) and of what lies
// in it, each named relative to that object.
std::vector<std::vector<std::wstring>> rows_under(const std::vector<std::wstring>& lines, const std::wstring& under) {
    std::vector<std::vector<std::wstring>> rows;
    for (const std::wstring& l : lines) {
        std::vector<std::wstring> f = split(l, L'\t');
        if (f.size() < 6) continue;
        if (!under.empty()) {
            if (f[0] == under)
                f[0].clear();
            else if (f[0].size() > under.size() && f[0][under.size()] == L'\\' && f[0].compare(0, under.size(), under) == 0)
                f[0] = f[0].substr(under.size() + 1);
            else
                continue;
        }
        rows.push_back(f);
    }
    return rows;
}

// Puts the recorded facts back on the restored tree TOP, the object recorded
// under UNDER, the deepest objects first (a folder's times last, after
// everything in it). TOP still carries the quarantine's descriptor when this
// begins: no user changes what lies in it before its own row is put back.
void put_facts_back(HANDLE top, const std::vector<std::wstring>& lines, const std::wstring& under = L"") {
    std::vector<std::vector<std::wstring>> rows = rows_under(lines, under);
    std::stable_sort(rows.begin(), rows.end(), [](const std::vector<std::wstring>& a,
                                                  const std::vector<std::wstring>& b) {
        auto depth = [](const std::wstring& r) { return r.empty() ? 0 : 1 + std::count(r.begin(), r.end(), L'\\'); };
        return depth(a[0]) > depth(b[0]);
    });
    for (const auto& r : rows) {
        Handle h;
        HANDLE at = top;
        bool found = true;
        if (!r[0].empty()) {
            Handle here;
            const std::vector<std::wstring> parts = split(r[0], L'\\');
            for (size_t k = 0; k < parts.size() && found; ++k) {
                Handle next;
                // Never through a link: a link inside is put back as itself.
                if (open_at(here.valid() ? here.get() : top, parts[k], kKeepAccess | FILE_TRAVERSE, next) ||
                    (k + 1 < parts.size() && facts_of(next.get()).link))
                    found = false;
                here = std::move(next);
            }
            if (!found) continue;
            h = std::move(here);
            at = h.get();
        }
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (!r[5].empty() && ConvertStringSecurityDescriptorToSecurityDescriptorW(r[5].c_str(), SDDL_REVISION_1, &sd,
                                                                                  nullptr)) {
            give_descriptor(at, sd, true);
            LocalFree(sd);
        }
        put_times_back(at, r);
    }
}

// Moves what the held quarantine folder FROM holds back into the held folder
// TO (full path TO_PATH), each object by its handle and only where its place
// is free, and puts its recorded facts (LINES; UNDER, FROM's relative path)
// back on it through the handle that moved it. A folder whose place holds a
// plain folder (what stayed of it) is merged in turn and gets back only its
// attributes and times: what stayed was never the quarantine's, and what a
// user put in it since (a hard link to a system file, named like an object
// the quarantine keeps) is never given a recorded descriptor. LEFT counts the
// objects that stay in the quarantine.
void merge_back(HANDLE from, HANDLE to, const std::wstring& to_path, const std::vector<std::wstring>& lines,
                const std::wstring& under, unsigned& left, unsigned depth = 0) {
    std::vector<Listed> listed;
    if (depth >= kDeepest || !list_folder(from, listed)) {
        ++left;
        return;
    }
    for (const Listed& l : listed) {
        Handle mine, there;
        const std::wstring rel = under.empty() ? l.name : under + L"\\" + l.name;
        if (open_at(from, l.name, DELETE | kKeepAccess | FILE_LIST_DIRECTORY | FILE_TRAVERSE, mine) &&
            open_at(from, l.name, DELETE | kKeepAccess, mine)) {
            ++left;
            continue;
        }
        const DWORD e = open_at(to, l.name, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_ADD_FILE |
                                FILE_ADD_SUBDIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, there);
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) {
            if (move_by_handle(mine.get(), to, to_path, l.name, false)) ++left;
            else put_facts_back(mine.get(), lines, rel);
            continue;
        }
        const Facts here = e ? Facts() : facts_at(to, l.name, there.get()), moved = facts_of(mine.get());
        if (!e && here.folder && !here.link && moved.folder && !moved.link) {
            merge_back(mine.get(), there.get(), joined(to_path, l.name), lines, rel, left, depth + 1);
            const auto own = rows_under(lines, rel);
            for (const auto& r : own)
                if (r[0].empty()) put_times_back(there.get(), r);
        } else {
            ++left;
        }
    }
}

// While it lives, a 32-bit tool on 64-bit Windows sees the real (64-bit)
// system folder under System32 when PATH lies there: the remover took such
// items from the real one (it opens System32 with the redirection off), and
// they go back there the same way.
class RealSystemFolder {
public:
    explicit RealSystemFolder(const std::wstring& path) {
        wchar_t windows[MAX_PATH];
        const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
        const std::wstring system = std::wstring(windows, n) + L"\\System32";
        BOOL wow64 = FALSE;
        IsWow64Process(GetCurrentProcess(), &wow64);
        const bool below = n && path.size() >= system.size() && same_name(path.substr(0, system.size()), system) &&
                           (path.size() == system.size() || path[system.size()] == L'\\');
        if (wow64 && below) off_ = Wow64DisableWow64FsRedirection(&old_) != FALSE;
    }
    ~RealSystemFolder() {
        if (off_) Wow64RevertWow64FsRedirection(old_);
    }
    RealSystemFolder(const RealSystemFolder&) = delete;
    RealSystemFolder& operator=(const RealSystemFolder&) = delete;

private:
    PVOID old_ = nullptr;
    bool off_ = false;
};

// Where an item recorded as ORIGINAL lies: one the 32-bit interpreter named
// through its alias Sysnative is in the real System32, which a 32-bit tool
// on 64-bit Windows reaches with the redirection off (RealSystemFolder).
std::wstring real_place(const std::wstring& original) {
    wchar_t windows[MAX_PATH];
    const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    if (!wow64 || !n || n >= MAX_PATH) return original;
    const std::wstring alias = std::wstring(windows, n) + L"\\Sysnative";
    if (original.size() > alias.size() && original[alias.size()] == L'\\' &&
        same_name(original.substr(0, alias.size()), alias))
        return std::wstring(windows, n) + L"\\System32" + original.substr(alias.size());
    return original;
}

// Puts ITEM of the held RUN back; what it did, in words.
std::wstring put_back(HANDLE run, const std::wstring& run_path, Item& item) {
    if (item.state == L"restored") return L"already put back";
    if (item.state == L"saved") return L"a copy kept before a change; not put back";
    const std::wstring to = real_place(item.original);
    const RealSystemFolder real(to);
    const size_t cut = to.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut + 1 >= to.size()) return L"not put back: its place cannot be read";
    const std::wstring parent = to.substr(0, cut == 2 ? 3 : cut), name = to.substr(cut + 1);
    Handle folder, obj, there;
    std::wstring link;
    DWORD e = open_path(parent, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY |
                        FILE_READ_ATTRIBUTES, folder, link);
    if (e == ERROR_REPARSE_TAG_MISMATCH) return L"not put back: \"" + link + L"\" is a link";
    if (e) return L"not put back: its folder " + parent + L" is not there (Windows error " + std::to_wstring(e) + L")";
    e = open_at(folder.get(), name, FILE_READ_ATTRIBUTES, there, true);
    if (e == 0 && item.state == L"quarantined in part") {
        // What stayed of the folder (files a program held) is in its place:
        // the rest goes back into it, where nothing took its place meanwhile.
        Handle stayed;
        if (open_at(folder.get(), name, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY |
                    kKeepAccess, stayed, true) ||
            !facts_at(folder.get(), name, stayed.get()).folder || facts_at(folder.get(), name, stayed.get()).link)
            return L"not put back: something else is in its place";
        if (open_at(run, item.number, kKeepAccess | FILE_LIST_DIRECTORY | FILE_TRAVERSE, obj))
            return L"not put back: it is no longer in the quarantine";
        unsigned left = 0;
        std::vector<std::wstring> facts;
        read_at(run, item.number + L".facts", facts);
        merge_back(obj.get(), stayed.get(), to, facts, L"", left);
        for (const auto& r : rows_under(facts, L""))
            if (r[0].empty()) put_times_back(stayed.get(), r);
        if (left) return L"put back in part: " + std::to_wstring(left) + L" objects found their places taken";
        item.state = L"restored";
        return L"put back";
    }
    if (e == 0) return L"not put back: something is in its place";
    if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND)
        return L"not put back: its place cannot be examined (Windows error " + std::to_wstring(e) + L")";
    if (open_at(run, item.number, DELETE | kKeepAccess | FILE_LIST_DIRECTORY | FILE_TRAVERSE, obj) &&
        open_at(run, item.number, DELETE | kKeepAccess, obj))
        return L"not put back: it is no longer in the quarantine";
    e = move_by_handle(obj.get(), folder.get(), parent, name, false);
    if (e) return L"not put back (Windows error " + std::to_wstring(e) + L")";
    std::vector<std::wstring> facts;
    read_at(run, item.number + L".facts", facts);
    put_facts_back(obj.get(), facts);
    item.state = L"restored";
    (void)run_path;
    return L"put back";
}

}  // namespace

int restore(const std::vector<std::wstring>& args) {
    take_backup_privileges();
    // Under a run, its items are still arriving and its record being written:
    // the list is shown, nothing is put back.
    if (!args.empty() && duv::run_under_way()) {
        write_out(L"A run of DUV is under way on this computer: nothing was put back. Run Restore.bat again when it "
                  L"has finished.");
        return 1;
    }
    Handle q;
    if (!open_quarantine(q, false)) {
        write_out(L"DUV's quarantine C:\\DUV\\Quarantine is not there, or cannot be read (run this as an "
                  L"administrator).");
        return 1;
    }
    std::vector<Run> runs = runs_of(q.get());
    // The run /all and plain numbers act on: the newest that kept anything
    // (a later run may have found nothing to remove).
    std::wstring newest;
    for (const Run& r : runs) {
        Handle h;
        if (open_at(q.get(), r.name, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, h) == 0 && !items_of(h.get()).empty()) {
            newest = r.name;
            break;
        }
    }
    if (args.empty()) {
        if (runs.empty()) write_out(L"The quarantine holds nothing.");
        for (const Run& r : runs) {
            Handle h;
            if (open_at(q.get(), r.name, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, h)) continue;
            const std::vector<Item> items = items_of(h.get());
            write_out(L"Run " + r.name + L" (" + when(r.created) + L")" +
                      (r.name == newest ? (&r == &runs[0] ? L", the newest:" : L", the newest that kept anything:")
                                        : items.empty() ? L": nothing kept." : L":"));
            for (const Item& i : items)
                write_out(L"  " + i.number + L"\t" + i.kind + L"\t" + i.original + L"\t" + i.state);
        }
        write_out(L"Restore.bat /all puts back every item of the newest run that kept anything; Restore.bat N ... "
                  L"the items numbered N; Restore.bat RUN N ... those of another run.");
        return 0;
    }
    size_t at = 0;
    std::wstring run = newest;
    if (!is_number(args[0]) && args[0] != L"/all" && args[0] != L"/ALL") run = args[at++];
    if (run.empty()) {
        write_out(L"The quarantine holds no run that kept anything.");
        return 1;
    }
    Handle h;
    const std::wstring run_path = joined(kQuarantinePath, run);
    if (run.find_first_of(L"\\/:") != std::wstring::npos ||
        open_at(q.get(), run, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE | FILE_ADD_FILE |
                FILE_DELETE_CHILD, h)) {
        write_out(L"The quarantine holds no run " + run + L".");
        return 1;
    }
    std::vector<Item> items = items_of(h.get());
    const bool all = at < args.size() && (args[at] == L"/all" || args[at] == L"/ALL");
    std::vector<std::wstring> chosen(args.begin() + at + (all ? 1 : 0), args.end());
    int failed = 0;
    for (Item& i : items) {
        if (!all && std::find(chosen.begin(), chosen.end(), i.number) == chosen.end()) continue;
        if (all && i.state == L"saved") continue;
        const std::wstring was = i.state;
        const std::wstring did = put_back(h.get(), run_path, i);
        if (did != L"put back" && did != L"already put back") ++failed;
        write_out(i.number + L"\t" + i.original + L": " + did + L".");
        // Said at once: a restore that is cut off leaves the list true.
        if (i.state != was) {
            std::vector<std::wstring> lines;
            for (const Item& k : items) lines.push_back(k.number + L"\t" + k.kind + L"\t" + k.original + L"\t" + k.state);
            if (!rewrite_at(h.get(), kItemsName, lines)) {
                write_out(L"The list of run " + run + L" could not be updated.");
                ++failed;
            }
        }
    }
    for (const std::wstring& c : chosen)
        if (std::none_of(items.begin(), items.end(), [&](const Item& i) { return i.number == c; })) {
            write_out(c + L": no such item in run " + run + L".");
            ++failed;
        }
    return failed ? 1 : 0;
}

}  // namespace duvtool

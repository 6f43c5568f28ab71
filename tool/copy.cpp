// "copy": a folder tree a user can write, copied through handles (or some
// files of one folder into a new one); "write": a short text file written
// into such a tree the same way. The source
// is opened from a base folder down, each component relative to the one
// before and never through a link; the copy is made new, relative to its
// held parent. Every folder is listed in Unicode (hidden and system entries
// too) and every child opened relative to its held parent as itself: a link
// met anywhere (one the listing shows, or one the handle shows) is never
// followed, and the copy fails. A program that re-opens each path by name
// could be sent, by a folder swapped for a link meanwhile, into another
// user's files, and would copy them where this user reads them.
#include "tool.h"

#include <cstdio>

namespace duvtool {

namespace {

const ACCESS_MASK kListAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
// What each source object is opened for: its content (or listing), its facts
// and its descriptor.
const ACCESS_MASK kReadAccess = GENERIC_READ | FILE_READ_ATTRIBUTES | READ_CONTROL;
// The attributes a copy keeps (the others are the file system's own).
const DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

struct Copying {
    std::wstring link;     // the first link met, its full path
    std::wstring failed;   // the first object that could not be copied
};

LARGE_INTEGER as_large(const FILETIME& t) {
    LARGE_INTEGER l;
    l.LowPart = t.dwLowDateTime;
    l.HighPart = static_cast<LONG>(t.dwHighDateTime);
    return l;
}

// The copy H gets the access rules of the original SOURCE: what only
// administrators could read stays so.
bool same_rules(HANDLE source, HANDLE h) {
    DWORD need = 0;
    GetKernelObjectSecurity(source, DACL_SECURITY_INFORMATION, nullptr, 0, &need);
    if (!need) return false;
    std::vector<BYTE> sd(need);
    if (!GetKernelObjectSecurity(source, DACL_SECURITY_INFORMATION, sd.data(), need, &need)) return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(sd.data(), &control, &revision)) return false;
    const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION |
                                      ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                     : UNPROTECTED_DACL_SECURITY_INFORMATION);
    return SetKernelObjectSecurity(h, what, sd.data()) != 0;
}

// The copy H gets the attributes and times of F, and the rules of SOURCE.
bool finish(HANDLE source, HANDLE h, const Facts& f) {
    FILE_BASIC_INFO b{};
    b.CreationTime = as_large(f.created);
    b.LastAccessTime = as_large(f.accessed);
    b.LastWriteTime = as_large(f.written);
    b.FileAttributes = f.attributes & kKept;
    if (!f.folder && !b.FileAttributes) b.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return same_rules(source, h) && SetFileInformationByHandle(h, FileBasicInfo, &b, sizeof b) != 0;
}

bool copy_bytes(HANDLE from, HANDLE to) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        DWORD got = 0, put = 0;
        if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return false;
        if (!got) return true;
        if (!WriteFile(to, buffer.data(), got, &put, nullptr) || put != got) return false;
    }
}

// Copies what the held folder SRC (full path SRC_PATH) holds into the held,
// new folder DEST; false at the first link or failure, said in C.
bool copy_tree(HANDLE src, const std::wstring& src_path, HANDLE dest, Copying& c, unsigned depth = 0) {
    std::vector<Listed> listed;
    if (depth >= kDeepest || !list_folder(src, listed)) {
        c.failed = src_path;
        return false;
    }
    for (const Listed& l : listed) {
        const std::wstring full = joined(src_path, l.name);
        if ((l.attributes & FILE_ATTRIBUTE_REPARSE_POINT) && duv::tag_is_link(l.tag)) {
            c.link = full;
            return false;
        }
        bench_swap(full);
        Handle h;
        const bool folder = (l.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (open_at(src, l.name, kReadAccess | (folder ? FILE_TRAVERSE : 0), h)) {
            c.failed = full;
            return false;
        }
        // A link also when the listing, read again now, shows one: a system
        // may open a link's target even when asked for the link itself.
        const Facts f = facts_at(src, l.name, h.get());
        if (f.link) {
            c.link = full;
            return false;
        }
        // A file with other hard links may be one a user linked in from where
        // only administrators read: it is not copied where the user reads.
        if (!f.folder && f.names > 1) {
            c.failed = full;
            return false;
        }
        Handle made;
        if (f.folder) {
            if (make_folder_at(dest, l.name, made) || !copy_tree(h.get(), full, made.get(), c, depth + 1)) {
                if (c.link.empty() && c.failed.empty()) c.failed = full;
                return false;
            }
        } else if (make_file_at(dest, l.name, made) || !copy_bytes(h.get(), made.get())) {
            c.failed = full;
            return false;
        }
        if (!finish(h.get(), made.get(), f)) {
            c.failed = full;
            return false;
        }
    }
    return true;
}

// The link's full path, one line in the console's code page (as the
// interpreter writes its own lines), for the script to read back.
void write_link_file(const std::wstring& path, const std::wstring& link) {
    if (path.empty()) return;
    UINT page = GetConsoleOutputCP() ? GetConsoleOutputCP() : CP_OEMCP;
    const std::wstring line = link + L"\r\n";
    int n = WideCharToMultiByte(page, 0, line.data(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return;
    std::string bytes(n, '\0');
    WideCharToMultiByte(page, 0, line.data(), static_cast<int>(line.size()), &bytes[0], n, nullptr, nullptr);
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
}

std::wstring trimmed(std::wstring p) {
    while (p.size() > 3 && p.back() == L'\\') p.pop_back();
    return p;
}

}  // namespace

// copy SRC DEST --base BASE [--link-file FILE]: 0 everything copied; 1 not
// copied (SRC not there or not below BASE, DEST there already, an object
// that could not be read or written); 2 not copied: a link was met (its
// path on the error output, and in FILE).
int copy_verb(const std::vector<std::wstring>& args) {
    std::wstring base, link_file;
    std::vector<std::wstring> paths, only;
    bool in_only = false, only_given = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == L"--base" && i + 1 < args.size()) base = trimmed(args[++i]), in_only = false;
        else if (args[i] == L"--link-file" && i + 1 < args.size()) link_file = args[++i], in_only = false;
        else if (args[i] == L"--only") in_only = only_given = true;
        else if (in_only) only.push_back(args[i]);
        else paths.push_back(trimmed(args[i]));
    }
    if (paths.size() != 2 || base.empty() || (only_given && only.empty())) {
        duv::say("copy SRC DEST --base BASE [--link-file FILE] [--only NAME ...]");
        return 1;
    }
    const std::wstring& src = paths[0];
    const std::wstring& dest = paths[1];
    const size_t cut = dest.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut + 1 >= dest.size() || src == base) return 1;
    const std::wstring dest_parent = dest.substr(0, cut == 2 ? 3 : cut), dest_name = dest.substr(cut + 1);
    Copying c;
    Handle src_h, parent_h, made;
    DWORD e = open_folder_under(base, src, kReadAccess, src_h, c.link, false);
    if (!e) {
        std::wstring link;
        e = open_folder_under(base, dest_parent, kListAccess | FILE_ADD_SUBDIRECTORY, parent_h, link, false);
        if (e == ERROR_REPARSE_TAG_MISMATCH) c.link = link;
    }
    if (!e) e = make_folder_at(parent_h.get(), dest_name, made);
    if (!e && !only.empty()) {
        // Some files of SRC into the new DEST, each opened in SRC as itself.
        // The console gets the lines the interpreter's copy prints.
        for (const std::wstring& name : only) {
            const std::wstring full = joined(src, name);
            bench_swap(full);
            Handle h;
            Facts f;
            const DWORD opened = open_at(src_h.get(), name, kReadAccess, h);
            if (!opened) f = facts_at(src_h.get(), name, h.get());
            if (!opened && f.link) {
                c.link = full;
                break;
            }
            // Not there (or a folder of the name): nothing to copy. Any other
            // failure, a file with other hard links among them, fails the copy.
            const bool missing = opened == ERROR_FILE_NOT_FOUND || (!opened && f.folder);
            Handle file;
            if (missing || opened || f.names > 1 || make_file_at(made.get(), name, file) ||
                !copy_bytes(h.get(), file.get()) || !finish(h.get(), file.get(), f)) {
                if (!missing) c.failed = full;
                std::printf("%s\n        0 file(s) copied.\n",
                            missing ? "The system cannot find the file specified." : "Access is denied.");
                continue;
            }
            std::printf("        1 file(s) copied.\n");
        }
        std::fflush(stdout);
        if (c.link.empty() && c.failed.empty() && !finish(src_h.get(), made.get(), facts_of(src_h.get())))
            e = ERROR_GEN_FAILURE;
    } else if (!e) {
        const Facts f = facts_of(src_h.get());
        if (!copy_tree(src_h.get(), src, made.get(), c) || !finish(src_h.get(), made.get(), f)) e = ERROR_GEN_FAILURE;
    }
    if (!c.link.empty()) {
        std::fwprintf(stderr, L"\"%ls\" is a link: \"%ls\" was not copied.\n", c.link.c_str(), src.c_str());
        write_link_file(link_file, c.link);
        return 2;
    }
    if (e || !c.failed.empty()) {
        std::fwprintf(stderr, L"\"%ls\" could not be copied%ls%ls.\n", src.c_str(),
                      c.failed.empty() ? L"" : L": ", c.failed.c_str());
        return 1;
    }
    return 0;
}

// write FILE TEXT --base BASE: TEXT and a line end, in the console's code
// page (as the interpreter's echo writes a line), as the whole of FILE. The
// folder FILE is in is opened from BASE down, never through a link; FILE is
// made there, or, when it is there as a plain file, written over through
// its own handle. A link, a folder or a file with other hard links of its
// name is left alone: 2.
int write_verb(const std::vector<std::wstring>& args) {
    std::wstring base;
    std::vector<std::wstring> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == L"--base" && i + 1 < args.size()) base = trimmed(args[++i]);
        else rest.push_back(args[i]);
    }
    if (rest.size() != 2 || base.empty()) {
        duv::say("write FILE TEXT --base BASE");
        return 1;
    }
    const std::wstring path = trimmed(rest[0]);
    const size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut + 1 >= path.size()) return 1;
    const std::wstring folder = path.substr(0, cut == 2 ? 3 : cut), name = path.substr(cut + 1);
    Handle parent, file;
    std::wstring link;
    DWORD e = open_folder_under(base, folder, kListAccess | FILE_ADD_FILE, parent, link, false);
    if (e == ERROR_REPARSE_TAG_MISMATCH) {
        std::fwprintf(stderr, L"\"%ls\" is a link: \"%ls\" was not written.\n", link.c_str(), path.c_str());
        return 2;
    }
    if (e) return 1;
    bench_swap(path);
    e = make_file_at(parent.get(), name, file);
    if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) {
        if (open_at(parent.get(), name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, file)) return 1;
        const Facts f = facts_at(parent.get(), name, file.get());
        // A hard link to another file would carry the text there.
        if (f.link || f.folder || f.names > 1) return 2;
        FILE_END_OF_FILE_INFO end{};
        if (!SetFileInformationByHandle(file.get(), FileEndOfFileInfo, &end, sizeof end)) return 1;
        e = 0;
    }
    if (e) return 1;
    const UINT page = GetConsoleOutputCP() ? GetConsoleOutputCP() : CP_OEMCP;
    const std::wstring line = rest[1] + L"\r\n";
    const int n = WideCharToMultiByte(page, 0, line.data(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(page, 0, line.data(), static_cast<int>(line.size()), &bytes[0], n, nullptr, nullptr);
    DWORD put = 0;
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size()
               ? 0 : 1;
}

}  // namespace duvtool

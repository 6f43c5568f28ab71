// What the script removes from the file system, through handles: the folder
// removal's passes ("folders"), the emptying of folders ("empty"), one named
// item ("remove"), and a copy kept before a change ("save"). Every object is
// opened relative to its held parent and never through a link; a link named
// like an entry is moved as a link, its target never entered. What goes is
// moved into the run's quarantine and recorded; what cannot go is recorded.
#include "tool.h"

#include <algorithm>
#include <unordered_set>

namespace duvtool {

const wchar_t* const kFolderPatterns[5] = {L"*ei", L"*Optimizer*", L"*Max*Computer*", L"*SuperClick*",
                                           L"gmsd_us_*"};

namespace {

// The catalogue's listed names (and the code-page-936 one), folded for a look-up.
const std::unordered_set<std::wstring>& listed_names() {
    static std::unordered_set<std::wstring> names = [] {
        std::unordered_set<std::wstring> n;
        for (size_t i = 0; i < kFolderCatalogueSize; ++i)
            if (kFolderCatalogue[i].kind == 'l' || kFolderCatalogue[i].kind == 'g')
                n.insert(folded(kFolderCatalogue[i].name));
        return n;
    }();
    return names;
}

const std::unordered_set<std::wstring>& short_shaped() {
    static std::unordered_set<std::wstring> names = [] {
        std::unordered_set<std::wstring> n;
        for (size_t i = 0; i < kFolderCatalogueSize; ++i)
            if (kFolderCatalogue[i].kind == 's') n.insert(folded(kFolderCatalogue[i].name));
        return n;
    }();
    return names;
}

const ACCESS_MASK kMoveAccess = DELETE | READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES |
                                FILE_WRITE_ATTRIBUTES;

const wchar_t* windows_says(DWORD e) {
    switch (e) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return L"in use";
    case ERROR_ACCESS_DENIED: return L"access denied";
    case ERROR_NOT_SAME_DEVICE: return L"on another volume";
    default: return L"Windows refused";
    }
}

struct Outcome {
    std::vector<RecordLine> record;
    std::vector<std::wstring> log;
    int code = 1;   // 0 quarantined, 1 not there, 2 left alone, 3 could not be removed
};

// Moves what can move of the held folder OBJ (full path FULL) into the
// quarantine item made for it, piece by piece; LEFT gets what stays.
void take_pieces(Quarantine& q, HANDLE obj, const std::wstring& full, HANDLE made, const std::wstring& item,
                 const std::wstring& rel, std::vector<std::wstring>& left, unsigned depth = 0) {
    std::vector<Listed> children;
    if (depth >= kDeepest || !list_folder(obj, children)) {
        left.push_back(full);
        return;
    }
    const std::wstring made_path = rel.empty() ? item : item + L"\\" + rel;
    for (const Listed& c : children) {
        const std::wstring path = joined(full, c.name), child_rel = rel.empty() ? c.name : rel + L"\\" + c.name;
        const bool plain_folder = (c.attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                                  !(c.attributes & FILE_ATTRIBUTE_REPARSE_POINT);
        Handle h;
        DWORD e = open_at(obj, c.name, kMoveAccess | (plain_folder ? FILE_LIST_DIRECTORY | FILE_TRAVERSE : 0), h);
        if (e) {
            left.push_back(path);
            continue;
        }
        Facts f = facts_of(h.get());
        e = bench_holds(path) ? ERROR_SHARING_VIOLATION : move_by_handle(h.get(), made, made_path, c.name, true);
        if (e == 0) {
            keep_moved(item, h.get(), child_rel);
            continue;
        }
        if (f.folder && !f.link) {
            Handle sub;
            if (make_folder_at(made, c.name, sub) == 0) {
                const size_t said = left.size();
                take_pieces(q, h.get(), path, sub.get(), item, child_rel, left, depth + 1);
                FILE_DISPOSITION_INFO d{TRUE};
                if (SetFileInformationByHandle(h.get(), FileDispositionInfo, &d, sizeof d)) continue;
                // A folder that stays for what stayed in it is said by that.
                if (left.size() == said) left.push_back(path);
                continue;
            }
        }
        left.push_back(path);
    }
    (void)q;
}

// Removes NAME of the held PARENT (full path PARENT_PATH) into the quarantine.
// WANT: 'd' folders (and links to folders) only, 'f' files and links only,
// 'a' anything. RECORD_AS: the item's full path in the record.
// LISTED_LINK: the listing showed NAME as a reparse point (a link is never
// entered, whatever its handle says: Wine tells no tag through it).
Outcome remove_entry(Quarantine& q, HANDLE parent, const std::wstring& parent_path, const std::wstring& name,
                     char want, bool any_case, const std::wstring& record_as = L"", bool listed_link = false) {
    Outcome o;
    const std::wstring full = record_as.empty() ? joined(parent_path, name) : record_as;
    bench_swap(joined(parent_path, name));
    Handle obj;
    DWORD e = open_at(parent, name, kMoveAccess | FILE_LIST_DIRECTORY | FILE_TRAVERSE, obj, any_case);
    if (e && e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND)
        e = open_at(parent, name, kMoveAccess, obj, any_case);
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return o;
    Facts f = obj.valid() ? facts_at(parent, name, obj.get()) : Facts();
    if (listed_link) f.link = true;
    if (!e && ((want == 'd' && !f.folder) || (want == 'f' && f.folder && !f.link))) return o;
    const std::wstring kind = f.link ? L"link" : f.folder ? L"folder" : L"file";
    if (e) {
        o.record.push_back({want == 'd' ? L"folder" : L"file", full, L"could not be removed", L""});
        o.code = 3;
        return o;
    }
    std::wstring item;
    if (bench_holds(full)) e = ERROR_SHARING_VIOLATION;
    else item = q.take(obj.get(), kind, full, e);
    if (!item.empty()) {
        o.record.push_back({kind, full, L"quarantined", item});
        o.code = 0;
        return o;
    }
    if (!f.folder || f.link || e == ERROR_NOT_SAME_DEVICE || !q.open()) {
        o.record.push_back({kind, full, L"could not be removed", L""});
        o.log.push_back(L"The " + kind + L" \"" + full + L"\" could not be removed (" + windows_says(e) + L").");
        o.code = 3;
        return o;
    }
    // Held files inside, another volume: what can move goes, piece by piece.
    Handle made;
    item = q.take_in_part(obj.get(), full, made);
    std::vector<std::wstring> left;
    if (!item.empty()) take_pieces(q, obj.get(), full, made.get(), item, L"", left);
    FILE_DISPOSITION_INFO d{TRUE};
    if (!item.empty() && left.empty() && SetFileInformationByHandle(obj.get(), FileDispositionInfo, &d, sizeof d)) {
        q.mark(item, L"quarantined");
        o.record.push_back({kind, full, L"quarantined", item});
        o.code = 0;
        return o;
    }
    o.record.push_back({kind, full, L"could not be removed", item});
    for (const std::wstring& l : left) o.record.push_back({L"file", l, L"left alone: in use", L""});
    o.code = 3;
    return o;
}

void finish(const Outcome& o, std::vector<RecordLine>& record, std::vector<std::wstring>& log) {
    record.insert(record.end(), o.record.begin(), o.record.end());
    log.insert(log.end(), o.log.begin(), o.log.end());
}

std::wstring trimmed_root(std::wstring root) {
    while (root.size() > 3 && root.back() == L'\\') root.pop_back();
    if (root.size() == 2 && root[1] == L':') root += L'\\';
    return root;
}

const ACCESS_MASK kListAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

// The root of a pass or an emptying, held; a link on its way is said in
// the main log and leaves it alone.
int open_root(const std::wstring& root, Handle& h, std::vector<std::wstring>& log) {
    std::wstring link;
    DWORD e = open_path(root, kListAccess, h, link);
    if (e == ERROR_REPARSE_TAG_MISMATCH) {
        log.push_back(L"The folder \"" + root + L"\" was left alone: \"" + link + L"\" is a link.");
        return 2;
    }
    if (e || !facts_of(h.get()).folder) return 1;
    return 0;
}

// One pass of the folder removal in the held ROOT.
void folder_pass(Quarantine& q, HANDLE root_h, const std::wstring& root, std::vector<RecordLine>& record,
                 std::vector<std::wstring>& log) {
    std::vector<Listed> listed;
    list_folder(root_h, listed);
    for (const Listed& l : listed) {
        if (!(l.attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (match_folder(l.name, l.short_name) == Match::none) continue;
        finish(remove_entry(q, root_h, root, l.name, 'd', false), record, log);
    }
    // The paths below the root, walked from its handle.
    for (size_t i = 0; i < kFolderCatalogueSize; ++i) {
        if (kFolderCatalogue[i].kind != 'p') continue;
        const std::wstring entry = kFolderCatalogue[i].name;
        std::vector<std::wstring> parts;
        for (size_t a = 0; a <= entry.size();) {
            size_t b = entry.find(L'\\', a);
            if (b == std::wstring::npos) b = entry.size();
            parts.push_back(entry.substr(a, b - a));
            a = b + 1;
        }
        Handle here;
        HANDLE at = root_h;
        std::wstring walked = root;
        bool go = true;
        for (size_t k = 0; k + 1 < parts.size() && go; ++k) {
            bench_swap(joined(walked, parts[k]));
            Handle next;
            if (open_at(at, parts[k], kListAccess, next, true)) {
                go = false;
                break;
            }
            walked = joined(walked, parts[k]);
            Facts f = facts_at(at, parts[k], next.get());
            if (f.link) {
                log.push_back(L"The folder \"" + joined(root, entry) + L"\" was left alone: \"" + walked +
                              L"\" is a link.");
                go = false;
            } else if (!f.folder) {
                go = false;
            }
            here = std::move(next);
            at = here.get();
        }
        if (!go) continue;
        finish(remove_entry(q, at, walked, parts.back(), 'd', true, joined(root, entry)), record, log);
    }
}

// The profile folders of the held USERS folder, as the listing gives them
// (hidden ones too; links are none of a profile's).
std::vector<std::wstring> profiles_of(HANDLE users) {
    std::vector<Listed> listed;
    std::vector<std::wstring> out;
    list_folder(users, listed);
    for (const Listed& l : listed)
        if ((l.attributes & FILE_ATTRIBUTE_DIRECTORY) && !(l.attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            out.push_back(l.name);
    return out;
}

// The name of the entry of the held FOLDER that NAME names, as the folder
// holds it (letter case and all); NAME when the listing has none such.
std::wstring as_listed(HANDLE folder, const std::wstring& name) {
    std::vector<Listed> listed;
    list_folder(folder, listed);
    for (const Listed& l : listed)
        if (same_name(l.name, name)) return l.name;
    return name;
}

}  // namespace

Match match_folder(const std::wstring& name, const std::wstring& short_name) {
    for (const wchar_t* p : kFolderPatterns)
        if (wildcard(p, name)) return Match::pattern;
    const std::wstring key = folded(name);
    if (listed_names().count(key)) return Match::name;
    // A short-shaped entry names a folder by its long name or its short one.
    if (short_shaped().count(key) || (!short_name.empty() && short_shaped().count(folded(short_name))))
        return Match::short_name;
    return Match::none;
}

// folders ROOT                    one pass in ROOT
// folders --profiles USERS FIRST  three passes (AppData\Local, LocalLow,
//                                 Roaming) per profile folder of USERS, each
//                                 announced on the console, numbered from FIRST
int folders_verb(const std::vector<std::wstring>& args) {
    take_backup_privileges();
    Quarantine q;
    std::vector<RecordLine> lines;
    std::vector<std::wstring> log;
    int code = 0;
    if (args.size() == 3 && args[0] == L"--profiles") {
        unsigned pass = static_cast<unsigned>(wcstoul(args[2].c_str(), nullptr, 10));
        const std::wstring users = trimmed_root(args[1]);
        Handle users_h;
        std::vector<std::wstring> profiles;
        if (open_root(users, users_h, log) == 0) profiles = profiles_of(users_h.get());
        for (const std::wstring& p : profiles) {
            for (const wchar_t* sub : {L"appdata\\local", L"appdata\\locallow", L"appdata\\roaming"}) {
                std::printf("Removing file system elememts, pass %u\n", pass++);
                std::fflush(stdout);
                const std::wstring root = joined(joined(users, p), sub);
                Handle h;
                // Only an administrator makes the profile folder a link
                // (moving a profile); below it, a link leaves the pass alone.
                Handle profile;
                std::wstring link;
                if (open_at(users_h.get(), p, kListAccess, profile)) continue;
                Handle appdata, pass_root;
                const std::wstring appdata_path = joined(joined(users, p), L"appdata");
                if (open_at(profile.get(), L"appdata", kListAccess, appdata, true)) continue;
                if (facts_at(profile.get(), L"appdata", appdata.get()).link) {
                    log.push_back(L"The folder \"" + root + L"\" was left alone: \"" + appdata_path + L"\" is a link.");
                    continue;
                }
                if (open_at(appdata.get(), std::wstring(sub).substr(8), kListAccess, pass_root, true)) continue;
                Facts f = facts_at(appdata.get(), std::wstring(sub).substr(8), pass_root.get());
                if (f.link) {
                    log.push_back(L"The folder \"" + root + L"\" was left alone: \"" + root + L"\" is a link.");
                    continue;
                }
                if (!f.folder) continue;
                // The record names what it removed as the disk names it.
                const std::wstring appdata_name = as_listed(profile.get(), L"appdata");
                const std::wstring listed_root =
                    joined(joined(joined(users, p), appdata_name), as_listed(appdata.get(), std::wstring(sub).substr(8)));
                folder_pass(q, pass_root.get(), listed_root, lines, log);
            }
        }
        // The number of the last pass, from which the script counts on.
        HANDLE f = CreateFileW(L"C:\\DUV\\Private\\Passes.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            const std::string last = std::to_string(pass - 1) + "\r\n";
            DWORD n = 0;
            WriteFile(f, last.data(), static_cast<DWORD>(last.size()), &n, nullptr);
            CloseHandle(f);
        }
    } else if (args.size() == 1) {
        const std::wstring root = trimmed_root(args[0]);
        Handle h;
        code = open_root(root, h, log);
        if (code == 0) folder_pass(q, h.get(), root, lines, log);
    } else {
        duv::say("folders ROOT | folders --profiles USERS FIRST-PASS");
        return 2;
    }
    main_log(log);
    if (!record(lines)) duv::say("The removal record C:\\DUV\\Removed.txt could not be written.");
    return code;
}

namespace {

// The options of empty and remove (and save's --item):
//   --files-only / --folders-only  what an entry must be (files and links /
//                                   folders and links); --kind file|folder|any
//   --match PATTERN ...            names a pattern matches (case ignored)
//   --folder-match PATTERN ...     with --tree: a folder below (or a link)
//                                   so named is moved whole, not entered
//   --visible                      neither hidden nor system (as for and del
//                                   without /a see a folder)
//   --writable                     no read-only file (del without /f)
//   --tree                         empty: the plain folders below too, at any
//                                   depth; the folders stay, a link below is
//                                   left and said once
//   --base BASE                    the way from BASE down checked by handle
//   --record-kind KIND             the record's kind for what is taken
//   --log FILE                     "Deleted file - PATH" for each file taken
//   --own                          (the backup rights are always used)
struct Options {
    char want = 'a';
    std::vector<std::wstring> patterns, folder_patterns;
    bool visible = false, writable = false, tree = false;
    std::wstring base, record_kind, log_file, item;
    bool bad = false;
};

Options options_of(const std::vector<std::wstring>& args, size_t from) {
    Options o;
    std::vector<std::wstring>* list = nullptr;   // where a bare word goes
    for (size_t i = from; i < args.size(); ++i) {
        const std::wstring& a = args[i];
        const bool has_value = i + 1 < args.size();
        if (a.compare(0, 2, L"--") == 0 && a != L"--match" && a != L"--folder-match") list = nullptr;
        if (a == L"--files-only") o.want = 'f';
        else if (a == L"--folders-only") o.want = 'd';
        else if (a == L"--visible") o.visible = true;
        else if (a == L"--writable") o.writable = true;
        else if (a == L"--tree") o.tree = true;
        else if (a == L"--own") continue;
        else if (a == L"--kind" && has_value) {
            const std::wstring& k = args[++i];
            o.want = k == L"file" ? 'f' : k == L"folder" ? 'd' : 'a';
            if (k != L"file" && k != L"folder" && k != L"any") o.bad = true;
        } else if (a == L"--match" && has_value) (list = &o.patterns)->push_back(args[++i]);
        else if (a == L"--folder-match" && has_value) (list = &o.folder_patterns)->push_back(args[++i]);
        else if (a == L"--base" && has_value) o.base = trimmed_root(args[++i]);
        else if (a == L"--record-kind" && has_value) o.record_kind = args[++i];
        else if (a == L"--log" && has_value) o.log_file = args[++i];
        else if (a == L"--item" && has_value) o.item = args[++i];
        else if (list && a.compare(0, 2, L"--") != 0) list->push_back(a);
        else o.bad = true;
    }
    return o;
}

// Whether an entry with these attributes passes the attribute filters.
bool passes(const Options& o, DWORD attributes) {
    if (o.visible && (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) return false;
    if (o.writable && !(attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    return true;
}

// Lines appended to the text file PATH in the console's code page, as the
// interpreter writes its own lines there.
void append_lines(const std::wstring& path, const std::vector<std::wstring>& lines) {
    if (lines.empty() || path.empty()) return;
    UINT page = GetConsoleOutputCP() ? GetConsoleOutputCP() : CP_OEMCP;
    std::string bytes;
    for (const std::wstring& l : lines) {
        const std::wstring line = l + L"\r\n";
        int n = WideCharToMultiByte(page, 0, line.data(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
        if (n <= 0) continue;
        std::string part(n, '\0');
        WideCharToMultiByte(page, 0, line.data(), static_cast<int>(line.size()), &part[0], n, nullptr, nullptr);
        bytes += part;
    }
    HANDLE f = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
}

// A link met below a folder the tree emptying keeps is said once a run: the
// links said so far are kept, one full path a line, in the private folder.
const wchar_t kLinksSaid[] = L"C:\\DUV\\Private\\Links.txt";

bool said_before(const std::wstring& link) {
    std::string text;
    HANDLE f = CreateFileW(kLinksSaid, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        char buf[4096];
        DWORD got = 0;
        while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) text.append(buf, got);
        CloseHandle(f);
    }
    const std::wstring all = utf8_to_wide(text), key = folded(link);
    for (size_t a = 0; a < all.size();) {
        size_t b = all.find(L'\n', a);
        if (b == std::wstring::npos) b = all.size();
        if (folded(all.substr(a, b - a)) == key) return true;
        a = b + 1;
    }
    const std::string line = wide_to_utf8(link) + "\n";
    f = CreateFileW(kLinksSaid, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(f);
    }
    return false;
}

// The folder PATH held, opened from BASE down when it lies below BASE (BASE
// trusted as it is; a link below it leaves PATH alone, said in the main log
// for NAMED), from its drive's root otherwise. 0 held, 1 not there, 2 left alone.
int open_below(const std::wstring& path, const std::wstring& base, const std::wstring& named, Handle& out,
               std::vector<std::wstring>& log) {
    const bool below = !base.empty() && path.size() >= base.size() && same_name(path.substr(0, base.size()), base) &&
                       (path.size() == base.size() || path[base.size()] == L'\\' || base.back() == L'\\');
    if (!below && path.size() == 3 && path[1] == L':') {
        // A drive's root: no link can be on its way.
        out.reset(CreateFileW(path.c_str(), kListAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return out.valid() ? 0 : 1;
    }
    if (!below) {
        std::wstring link;
        DWORD e = open_path(path, kListAccess, out, link);
        if (e == ERROR_REPARSE_TAG_MISMATCH) {
            log.push_back(L"The folder \"" + named + L"\" was left alone: \"" + link + L"\" is a link.");
            return 2;
        }
        if (e) return 1;
        // A drive's root is a folder whatever its facts say (Wine tells no
        // attributes of a volume's root through its handle).
        return path.size() == 3 || facts_of(out.get()).folder ? 0 : 1;
    }
    std::wstring link;
    const DWORD e = open_folder_under(base, path, kListAccess, out, link, true);
    if (e == ERROR_REPARSE_TAG_MISMATCH) {
        log.push_back(L"The folder \"" + named + L"\" was left alone: \"" + link + L"\" is a link.");
        return 2;
    }
    return e ? 1 : 0;
}

// What one emptying takes from the held folder H (full path PATH), and, with
// --tree, from the plain folders below it.
int empty_in(Quarantine& q, HANDLE h, const std::wstring& path, const Options& o, std::vector<RecordLine>& record,
             std::vector<std::wstring>& log, std::vector<std::wstring>& deleted, unsigned depth = 0) {
    int code = 0;
    std::vector<Listed> listed;
    list_folder(h, listed);
    for (const Listed& l : listed) {
        const bool folder = (l.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // A reparse point is a link unless its tag says data kept elsewhere
        // (a cloud placeholder and its kin stay plain entries: entered with
        // --tree, recorded as what they are).
        const bool link = (l.attributes & FILE_ATTRIBUTE_REPARSE_POINT) && duv::tag_is_link(l.tag);
        if (o.tree && folder &&
            std::any_of(o.folder_patterns.begin(), o.folder_patterns.end(),
                        [&](const std::wstring& p) { return wildcard(p, l.name); })) {
            Outcome out = remove_entry(q, h, path, l.name, 'd', false, L"", link);
            if (out.code == 3) code = 3;
            if (link && !out.record.empty() && out.record[0].kind == L"folder") out.record[0].kind = L"link";
            finish(out, record, log);
            continue;
        }
        if (o.tree && folder) {
            const std::wstring full = joined(path, l.name);
            if (depth + 1 >= kDeepest) {
                log.push_back(L"The folder \"" + full + L"\" was left alone: it lies too deep.");
                continue;
            }
            bench_swap(full);
            Handle sub;
            if (open_at(h, l.name, kListAccess, sub)) continue;
            const Facts f = facts_of(sub.get());
            if (f.link || link) {
                if (!said_before(full))
                    log.push_back(L"The folder \"" + full + L"\" was left alone: \"" + full + L"\" is a link.");
                continue;
            }
            if (f.folder && empty_in(q, sub.get(), full, o, record, log, deleted, depth + 1) == 3) code = 3;
            continue;
        }
        if (!o.patterns.empty() &&
            std::none_of(o.patterns.begin(), o.patterns.end(), [&](const std::wstring& p) { return wildcard(p, l.name); }))
            continue;
        if (o.want == 'f' && folder && !link) continue;
        if (o.want == 'd' && !folder) continue;
        if (!passes(o, l.attributes)) continue;
        Outcome out = remove_entry(q, h, path, l.name, o.want, false, L"", link);
        if (out.code == 3) code = 3;
        if (!out.record.empty() && !o.record_kind.empty()) out.record[0].kind = o.record_kind;
        // A reparse point the listing shows is recorded as the link it is.
        if (link && !out.record.empty() && out.record[0].kind == L"folder") out.record[0].kind = L"link";
        if (out.code == 0 && !folder) deleted.push_back(L"Deleted file - " + joined(path, l.name));
        finish(out, record, log);
    }
    return code;
}

}  // namespace

// empty FOLDER [options]
int empty_verb(const std::vector<std::wstring>& args) {
    const Options o = args.empty() ? Options() : options_of(args, 1);
    if (args.empty() || o.bad) {
        duv::say("empty FOLDER [--files-only | --folders-only] [--visible] [--writable] [--tree] [--base BASE] "
                 "[--record-kind KIND] [--log FILE] [--match PATTERN ...] [--folder-match PATTERN ...]");
        return 2;
    }
    take_backup_privileges();
    Quarantine q;
    std::vector<RecordLine> record_lines;
    std::vector<std::wstring> log, deleted;
    const std::wstring root = trimmed_root(args[0]);
    Handle h;
    // The system folder is the real (64-bit) one whatever this program's
    // width: System32 as the script names it, and the 32-bit interpreter's
    // alias Sysnative, which only the path translation of a 32-bit program
    // knows, are both opened as System32 with that translation off, and the
    // entries keep the name the script gave them.
    std::wstring open_as = root;
    wchar_t windows[MAX_PATH];
    const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring system = std::wstring(windows, n) + L"\\System32";
    PVOID redirection = nullptr;
    bool off = false;
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    const auto below = [&root](const std::wstring& folder) {
        return root.size() >= folder.size() && same_name(root.substr(0, folder.size()), folder) &&
               (root.size() == folder.size() || root[folder.size()] == L'\\');
    };
    for (const std::wstring& folder : {std::wstring(windows, n) + L"\\Sysnative", system}) {
        if (wow64 && n && below(folder)) {
            open_as = system + root.substr(folder.size());
            off = Wow64DisableWow64FsRedirection(&redirection) != FALSE;
            break;
        }
    }
    int code;
    if (off) {
        // Only administrators change the system folder: opened whole, by its
        // full path, as a folder that is no link.
        h.reset(CreateFileW((L"\\\\?\\" + open_as).c_str(), kListAccess,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        code = h.valid() && !facts_of(h.get()).link ? 0 : 1;
    } else {
        code = open_below(open_as, o.base, root, h, log);
    }
    // The entries are opened relative to the folder's handle; the translation
    // stays off until they are all taken, so that none is looked for in the
    // 32-bit folder instead.
    if (code == 0) code = empty_in(q, h.get(), root, o, record_lines, log, deleted);
    if (off) Wow64RevertWow64FsRedirection(redirection);
    main_log(log);
    record(record_lines);
    append_lines(o.log_file, deleted);
    return code;
}

// remove PATH [--base BASE] [--kind file|folder|any] [--writable] [--record-kind KIND]
int remove_verb(const std::vector<std::wstring>& args) {
    const Options o = args.empty() ? Options() : options_of(args, 1);
    if (args.empty() || o.bad) {
        duv::say("remove PATH [--base BASE] [--kind file|folder|any] [--writable] [--record-kind KIND]");
        return 2;
    }
    take_backup_privileges();
    const std::wstring path = trimmed_root(args[0]);
    const size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut + 1 >= path.size()) return 2;
    const std::wstring parent = path.substr(0, cut == 2 ? 3 : cut), name = path.substr(cut + 1);
    std::vector<std::wstring> log;
    // The base is trusted as it is (a folder the launcher chose); below it,
    // a link stops the walk. A path not below it is walked from its drive's root.
    Handle at;
    int r = open_below(parent, o.base, path, at, log);
    if (r) {
        main_log(log);
        return r;
    }
    if (o.writable) {
        Handle peek;
        if (open_at(at.get(), name, FILE_READ_ATTRIBUTES, peek, true) == 0) {
            const Facts f = facts_of(peek.get());
            if (!f.folder && (f.attributes & FILE_ATTRIBUTE_READONLY)) {
                // del without /f kept it; the record says so.
                std::wstring kind = o.record_kind.empty() ? L"file" : o.record_kind;
                record({{kind, path, L"left alone: read-only", L""}});
                return 2;
            }
        }
    }
    Quarantine q;
    Outcome out = remove_entry(q, at.get(), parent, name, o.want, true, path);
    if (!out.record.empty() && !o.record_kind.empty()) out.record[0].kind = o.record_kind;
    main_log(out.log);
    record(out.record);
    return out.code;
}

// shortcuts ROOT [--base BASE]: the pass of the shortcut removal in ROOT.
// ROOT is held once and listed once (hidden and system entries too); an
// entry goes when its name, or its short name, is a catalogue name, compared
// as the file system compares names. It is recorded by the name it has.
int shortcuts_verb(const std::vector<std::wstring>& args) {
    const Options o = args.empty() ? Options() : options_of(args, 1);
    if (args.empty() || o.bad) {
        duv::say("shortcuts ROOT [--base BASE]");
        return 2;
    }
    take_backup_privileges();
    const std::wstring root = trimmed_root(args[0]);
    std::vector<std::wstring> log;
    Handle at;
    int r = open_below(root, o.base, root, at, log);
    if (r) {
        main_log(log);
        return r;
    }
    static const std::unordered_set<std::wstring> names = [] {
        std::unordered_set<std::wstring> n;
        for (size_t i = 0; i < kShortcutCatalogueSize; ++i) n.insert(folded(kShortcutCatalogue[i]));
        return n;
    }();
    std::vector<Listed> listed;
    list_folder(at.get(), listed);
    Quarantine q;
    std::vector<RecordLine> lines;
    int code = 0;
    for (const Listed& l : listed) {
        if (!names.count(folded(l.name)) && (l.short_name.empty() || !names.count(folded(l.short_name)))) continue;
        const bool link = (l.attributes & FILE_ATTRIBUTE_REPARSE_POINT) && duv::tag_is_link(l.tag);
        Outcome out = remove_entry(q, at.get(), root, l.name, 'f', false, L"", link);
        if (out.record.empty()) continue;
        out.record[0].kind = L"shortcut";
        if (out.code == 3) code = 3;
        finish(out, lines, log);
    }
    main_log(log);
    record(lines);
    return code;
}

// save PATH KIND [--item ITEM]
int save_verb(const std::vector<std::wstring>& args) {
    if (args.size() == 2 && args[0] == L"--service-keys") return save_service_keys(args[1]);
    const Options o = args.size() < 2 ? Options() : options_of(args, 2);
    if (args.size() < 2 || o.bad) {
        duv::say("save PATH KIND [--item ITEM] | save --service-keys PREFIX");
        return 2;
    }
    take_backup_privileges();
    const std::wstring path = trimmed_root(args[0]);
    const std::wstring named = o.item.empty() ? path : o.item;
    Handle h;
    std::wstring link;
    DWORD e = open_path(path, GENERIC_READ | READ_CONTROL | FILE_READ_ATTRIBUTES, h, link);
    if (e == ERROR_REPARSE_TAG_MISMATCH) {
        main_log({L"The file \"" + path + L"\" was left alone: \"" + link + L"\" is a link."});
        return 2;
    }
    if (e) return 1;
    if (facts_of(h.get()).folder) return 2;
    Quarantine q;
    std::wstring item = q.save_copy(h.get(), args[1], named, e);
    if (item.empty()) {
        record({{args[1], named, L"could not be saved", L""}});
        return 3;
    }
    record({{args[1], named, L"saved", item}});
    return 0;
}

}  // namespace duvtool

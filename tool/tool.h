// What the carried tool's files offer one another. DUVTool.exe is written by
// the launcher into its private folder (C:\DUV\Private, which only
// administrators and the system can read) before the script starts; the
// script calls it there by its full path (_DuvTool), with a verb, or with
// several steps joined by --then (duv_tool.cpp):
//   duv_tool.cpp  main: the verbs
//   identity.cpp  what a file or folder is, by volume and file id, never by
//                 its path's text; the folders only administrators change
//   sweep.cpp     "sweep": every other running process, ended by what it is
//   desktop.cpp   "desktop": the desktop back as its user when the launcher
//                 was ended from outside
//   walk.cpp      trees a user can write, through handles: each object opened
//                 relative to its held parent, never through a link; folders
//                 listed in Unicode; names compared as the file system does
//   quarantine.cpp the run's quarantine: objects moved in by their handles and
//                 given the protected descriptor, what restore needs kept;
//                 "begin" and "restore"
//   record.cpp    the removal record C:\DUV\Removed.txt (UTF-8, one line per
//                 item) and the main log; "record"
//   remover.cpp   "folders", "empty", "remove", "shortcuts", "save": what the
//                 script removes from the file system, moved into the quarantine
//   keys.cpp      a service's registry key kept as reg import reads it
//                 ("save --service-keys")
//   copy.cpp      "copy": a tree a user can write copied through handles,
//                 failing at the first link; "write": a marker file written so
// The tool shares the launcher's start.cpp (its library search, the system's
// folders), shell.cpp (how the shell is started as its user), folders.cpp
// (where the account's folders are) and once.cpp (whether a run holds the
// machine: nothing is put back under a run).
#pragma once

#include "launcher.h"

namespace duvtool {

// --- identity.cpp ------------------------------------------------------------------------

// What a file or folder is: its volume's serial number and its file id. Two
// paths name one object exactly when their identities are equal, however
// their text differs; KNOWN is false when the object could not be opened.
struct FileId {
    DWORD volume = 0, high = 0, low = 0;
    bool known = false;
};
bool same(const FileId& a, const FileId& b);
// The identity of the object PATH names (a full path as Windows gives it),
// opened as written, component by component (nothing in it is rewritten:
// C:\Windows.\System32 stays a folder of its own), with a 32-bit program's
// file-system redirection off (System32 is the real one); unknown when a
// folder on the way is a link, the link itself when the last step is one.
FileId identity_of(const std::wstring& path);
// The folder of a full path, and its last component.
std::wstring folder_of(const std::wstring& path);
std::wstring last_part(const std::wstring& path);

// The folders that only administrators can change, by place: "windows" (the
// Windows folder, System32, SysWOW64 and their wbem folders) and
// "media-player" (Windows Media Player in either program-files folder).
typedef std::map<std::string, std::vector<FileId>> Places;
Places known_places();
bool place_is_known(const std::string& place);

// --- desktop.cpp (the hand-over) --------------------------------------------------------

// What the launcher wrote into its private folder before the script started:
// its own id and start time, the interpreter's, and the value of the shell's
// token handle it gave the interpreter.
struct HandOver {
    DWORD launcher = 0, interpreter = 0;
    ULONGLONG launcher_started = 0, interpreter_started = 0;
    ULONG_PTR token = 0;
};
bool read_hand_over(HandOver& h);

// --- sweep.cpp ---------------------------------------------------------------------------

// What the sweep knows of one running process.
struct ProcessFacts {
    DWORD id = 0;
    std::wstring name;               // the image name as the process list shows it
    bool windows_protects = false;   // Windows let it not be opened for ending, or protects it
    bool image_read = false;         // its image path could be read
    std::wstring image;              // that path, as Windows gave it
    FileId folder;                   // the identity of the image's folder
    FileId file;                     // the identity of the image itself
};
// What the sweep spares: the processes by id (the launcher and those that
// started it; the tool itself), the protected names each in the place it
// belongs (compared exactly, letter case included), and the companion tool
// (C:\HOB\HOB.exe) when the launcher found it trusted.
struct SweepRules {
    std::vector<DWORD> keep;
    std::vector<std::pair<std::wstring, std::string>> protected_names;   // name, place
    Places places;
    bool companion_trusted = false;
    FileId companion;
};
enum class Verdict {
    untouchable,        // ids 0 and 4: the system's own, never touched
    kept,               // an id the launcher gave
    windows_own,        // a protected name in its place
    companion,          // the trusted companion tool
    windows_protects,   // a protected name Windows protects: left, and said
    cannot_end,         // any other Windows does not let be ended
    end,
};
Verdict decide(const ProcessFacts& p, const SweepRules& rules);
const char* verdict_name(Verdict v);
// The protected names and their places, from the file the script writes
// (one "PLACE NAME" a line); false when a place is unknown or a line broken.
bool read_protected(const std::wstring& text, SweepRules& rules);
// The ids of a blank-separated list.
std::vector<DWORD> ids_of(const std::string& text);
// sweep LIST HOB KEEP: LIST the protected names' file, HOB the launcher's
// verdict on the companion tool, KEEP the ids never ended.
int sweep(int argc, char* argv[]);

// --- desktop.cpp -------------------------------------------------------------------------

// desktop: when the launcher no longer runs, the shell of this session
// started again as its user.
int desktop();

// --- walk.cpp ----------------------------------------------------------------------------

// A handle closed when it goes.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Handle& operator=(Handle&& o) noexcept {
        if (this != &o) {
            reset(o.h_);
            o.h_ = nullptr;
        }
        return *this;
    }
    ~Handle() { reset(nullptr); }
    void reset(HANDLE h);
    HANDLE get() const { return h_; }
    bool valid() const { return h_ && h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_ = nullptr;
};

// How many folders deep the tool goes into a tree a user can write (each
// level a call of its own): a user can make a tree deep enough to exhaust
// the stack. What lies deeper is left as it is, and said.
const unsigned kDeepest = 200;

// What a held object is.
struct Facts {
    bool known = false, folder = false, link = false;
    DWORD attributes = 0, tag = 0, volume = 0;
    DWORD names = 1;   // a file's hard links: more than one, and it is shared with other places
    FILETIME created{}, accessed{}, written{};
};
Facts facts_of(HANDLE h);
// The facts of H, opened as NAME in the held PARENT: a link also when the
// parent's listing, read after the open, shows NAME as one (a system that
// opens a link's target even when asked for the link itself shows it there).
Facts facts_at(HANDLE parent, const std::wstring& name, HANDLE h);
bool listed_as_link(HANDLE folder, const std::wstring& name);

// One entry of a folder's listing: its name (one component, exactly as the
// file system holds it), its generated short name, its attributes and, for a
// reparse point, its tag as the listing gives it.
struct Listed {
    std::wstring name, short_name;
    DWORD attributes = 0, tag = 0;
};
// Lists the held FOLDER (hidden and system entries included); false when it
// cannot be listed.
bool list_folder(HANDLE folder, std::vector<Listed>& out);

// Opens NAME, one component, relative to the held PARENT, never following a
// link (a link is opened as itself), shared with everyone; a Windows error or
// 0. ANY_CASE: letter case ignored (a name of the catalogue's, not a listed one).
DWORD open_at(HANDLE parent, const std::wstring& name, ACCESS_MASK access, Handle& out, bool any_case = false);
// Makes a new folder or file NAME in the held PARENT (never over anything).
DWORD make_folder_at(HANDLE parent, const std::wstring& name, Handle& out);
DWORD make_file_at(HANDLE parent, const std::wstring& name, Handle& out);
// A rename request (FILE_RENAME_INFO, never replacing) for TARGET, relative
// to FOLDER (nullptr: TARGET is a full \??\ path).
std::vector<BYTE> rename_request(HANDLE folder, const std::wstring& target);
// Moves the held OBJ into the held FOLDER under NAME, one component, relative
// to FOLDER's handle (never replacing); 0 or a Windows error.
DWORD rename_at(HANDLE obj, HANDLE folder, const std::wstring& name);
// Opens the full PATH (C:\... or \\server\share\...) component by
// component from the drive's root, each relative to the one before. A link on
// the way (the last component too, unless LAST_MAY_BE_LINK) stops it with
// ERROR_REPARSE_TAG_MISMATCH and LINK naming it.
DWORD open_path(const std::wstring& path, ACCESS_MASK access, Handle& out, std::wstring& link,
                bool last_may_be_link = false);
// Opens the folder PATH, which lies below BASE (or is BASE), component by
// component from BASE's handle, each a folder and no link. BASE itself is
// opened by its full path when TRUST_BASE (a folder only an administrator
// makes a link, such as a profile folder), else through open_path. A link
// on the way stops it with ERROR_REPARSE_TAG_MISMATCH and LINK naming it;
// ERROR_BAD_PATHNAME when PATH is not below BASE.
DWORD open_folder_under(const std::wstring& base, const std::wstring& path, ACCESS_MASK access, Handle& out,
                        std::wstring& link, bool trust_base);
// The bench's build only: the stand-in for a swap timed by an opportunistic
// lock. When _DuvBenchSwap names PATH, the object there is moved away to
// PATH.away and a link put in its place by the bench's host, while the
// caller holds PATH's parent. Nothing in the shipping build.
void bench_swap(const std::wstring& path);

// The bench's build only: the stand-in for Windows' refusal to move a file a
// program has open, or a folder that holds one (Wine moves the folder): true
// for the file _DuvBenchHeld names and each folder above it. Always false in
// the shipping build.
bool bench_holds(const std::wstring& path);

// Names compared as the file system compares them: letter case ignored by
// the system's own up-case table, otherwise code unit by code unit.
wchar_t upcase(wchar_t c);
std::wstring folded(const std::wstring& s);
bool same_name(const std::wstring& a, const std::wstring& b);
// PATTERN (* any run, ? one character) against NAME, letter case ignored.
bool wildcard(const std::wstring& pattern, const std::wstring& name);
std::wstring joined(const std::wstring& folder, const std::wstring& name);
std::wstring utf8_to_wide(const std::string& s);
std::string wide_to_utf8(const std::wstring& w);
// The tool's arguments in Unicode, as the interpreter passed them.
std::vector<std::wstring> wide_arguments();

// --- record.cpp --------------------------------------------------------------------------

extern const wchar_t kRecordPath[];
extern const wchar_t kMainLogPath[];
// The record's first line (after the UTF-8 byte order mark).
extern const char kRecordHeader[];
// One line of the record: kind, item, result, where (empty unless kept in
// the quarantine).
struct RecordLine {
    std::wstring kind, item, result, where;
};
// Whether a later final state replaces an earlier one for the same item: a
// line is written once per kind and item; the first final state stays unless
// the later one says the item went (quarantined, removed, ended) and the first did not.
bool replaces(const std::wstring& earlier, const std::wstring& later);
// Adds LINES to the record, each unless its kind and item are there already
// (then by replaces()); makes the record with its header when it is missing.
bool record(const std::vector<RecordLine>& lines);
// Appends LINES to the main log, in the code page the script writes it in.
void main_log(const std::vector<std::wstring>& lines);
// The items the script names in variables of its environment (which the
// launcher builds, name by name): ITEM and VALUE of each PREFIX+ITEM=VALUE,
// the item up to the last = (a process's name may hold one; a value never).
std::vector<std::pair<std::wstring, std::wstring>> environment_items(const std::wstring& prefix);
// record --each PREFIX KIND: a line (KIND, ITEM, VALUE) for each such item.
int record_each(const std::wstring& prefix, const std::wstring& kind);
// record KIND ITEM RESULT [WHERE] | record --each PREFIX KIND
int record_verb(const std::vector<std::wstring>& args);

// --- quarantine.cpp ----------------------------------------------------------------------

extern const wchar_t kQuarantinePath[];
// How many runs the quarantine keeps (the newest).
const size_t kRunsKept = 10;
// Whether the privileges a backup program uses are on (they open what the
// remover moves whatever its descriptor says).
void take_backup_privileges();
// The run's quarantine folder, held; made on first use.
class Quarantine {
public:
    // False when there is no run (no _DuvQuarantine from the launcher) or
    // its folder cannot be made or held.
    bool open();
    const std::wstring& path() const { return path_; }
    // Moves the held object OBJ (opened with DELETE, READ_CONTROL, WRITE_DAC,
    // WRITE_OWNER and, for a folder, FILE_LIST_DIRECTORY), whose full path is
    // ORIGINAL, into the run under the next number, by its handle; keeps its
    // facts and descriptors for restore, and gives it and everything in it
    // the protected descriptor. Returns the item's full path, or "" with
    // ERROR set (ERROR_NOT_SAME_DEVICE: another volume).
    std::wstring take(HANDLE obj, const std::wstring& kind, const std::wstring& original, DWORD& error);
    // A new empty folder in the run standing for the folder ORIGINAL when it
    // cannot move whole: what can move is moved into it piece by piece.
    std::wstring take_in_part(HANDLE obj, const std::wstring& original, Handle& made);
    // A copy of the held file SOURCE (a plain file) kept under the next number.
    std::wstring save_copy(HANDLE source, const std::wstring& kind, const std::wstring& original, DWORD& error);
    // Marks item PATH (as take gave it) as kept in part in its items list.
    void mark(const std::wstring& item, const std::wstring& state);

private:
    std::wstring path_;
    Handle run_;
    unsigned next_ = 0;
    std::wstring add_item(const std::wstring& kind, const std::wstring& original, const std::wstring& state,
                          unsigned n);
    unsigned next_number();
};
// The facts and descriptors of the held OBJ, moved into the item ITEM
// (kept in part) at REL, kept with the item's; OBJ given the protected
// descriptor.
void keep_moved(const std::wstring& item, HANDLE obj, const std::wstring& rel);
// Moves the held OBJ into the held FOLDER under NAME (never replacing),
// relative to FOLDER's handle. A system that takes only a full target gets
// FOLDER_PATH, FOLDER's full path, when FOLDER_IS_ADMINS' (a folder of the
// quarantine, which only administrators change); a user's folder is never
// named by its path, which a link put on the way would redirect. 0 or a
// Windows error.
DWORD move_by_handle(HANDLE obj, HANDLE folder, const std::wstring& folder_path, const std::wstring& name,
                     bool folder_is_admins);
// begin: the run's quarantine, the ten newest runs kept, C:\DUV\Restore.bat.
int begin();
// restore [/all | [RUN] N ...]
int restore(const std::vector<std::wstring>& args);

// --- remover.cpp -------------------------------------------------------------------------

// The folder catalogue, compiled in from script/catalogues/folders.txt: every
// entry in Unicode (the one stored in code page 936 decoded), trailing dots
// and blanks of each component dropped as Windows drops them from a path.
struct CatalogueEntry {
    const wchar_t* name;
    char kind;   // 'l' listed, 's' short-shaped, 'p' path, 'g' the code-page-936 name
};
extern const CatalogueEntry kFolderCatalogue[];
extern const size_t kFolderCatalogueSize;
// The five name patterns of the folder removal, in their order.
extern const wchar_t* const kFolderPatterns[5];

// What the folder removal does with one entry of a pass root's listing.
enum class Match { none, pattern, name, short_name };
// NAME and SHORT_NAME of a folder the listing of a pass root shows.
Match match_folder(const std::wstring& name, const std::wstring& short_name);

int folders_verb(const std::vector<std::wstring>& args);
int empty_verb(const std::vector<std::wstring>& args);
int remove_verb(const std::vector<std::wstring>& args);
// The shortcut catalogue, compiled in from script/catalogues/shortcuts.txt:
// file names, in Unicode, in the catalogue's order.
extern const wchar_t* const kShortcutCatalogue[];
extern const size_t kShortcutCatalogueSize;
// shortcuts ROOT [--base BASE]: every file of ROOT that the shortcut
// catalogue names (a folder of such a name stays).
int shortcuts_verb(const std::vector<std::wstring>& args);
int save_verb(const std::vector<std::wstring>& args);

// --- duv_tool.cpp ------------------------------------------------------------------------

// The verbs that may share one start of the tool (STEP --then STEP ...), and
// one step run: its code, the worst of which the chain returns. "say TEXT"
// writes a line to the console. A step with --skip-if NAME (--skip-unless
// NAME) is left out when the environment defines NAME (does not).
bool step_known(const std::wstring& verb);
int run_step(const std::wstring& verb, const std::vector<std::wstring>& args);

// --- keys.cpp ----------------------------------------------------------------------------

// The text reg import reads for the held KEY, named NAME (HKEY_LOCAL_MACHINE\...),
// and every key below it: the version 5 format, UTF-16 with its byte order
// mark; WHOLE false when a key below could not be read.
std::wstring key_text(HKEY key, const std::wstring& name, bool& whole);
// save --service-keys PREFIX: each service named by a variable PREFIX+NAME of
// the environment has its key kept in the quarantine, recorded as "service key".
int save_service_keys(const std::wstring& prefix);

// --- copy.cpp ----------------------------------------------------------------------------

// copy SRC DEST --base BASE [--link-file FILE] [--only NAME ...]
int copy_verb(const std::vector<std::wstring>& args);
// write FILE TEXT --base BASE
int write_verb(const std::vector<std::wstring>& args);

}  // namespace duvtool

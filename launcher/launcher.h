// What the launcher's files offer one another. Each file does one job:
//   start.cpp        how DUV starts: the libraries it may load, its name check
//                    and options, the system's folders, starting a program,
//                    and the message of a run that stops before any change
//   files.cpp        the working folder and the script file, made safely; a
//                    held working folder; the script's end mark
//   environment.cpp  the environment the script runs in
//   folders.cpp      the running user's folders, and the links on their way
//   shell.cpp        the user's shell, and the processes that started the run
//   companion.cpp    the verdict on the maker's companion tool
//   once.cpp         one run at a time, and the administrator rights a run needs
//   duv_embedded.cpp main, run_silent, run_non_silent: one run, start to end
//
// The script runs with administrator rights, usually started from the user's
// Downloads folder, after a standard user (or malware in that user's account)
// may have prepared the machine. Nothing the run depends on is taken from the
// user's side unless the launcher chose it: no library from the program's
// folder, no variable of the user's environment, no folder it did not make or
// check.
#pragma once

// Vista is the oldest Windows the tool supports (QueryFullProcessImageName).
#define _WIN32_WINNT 0x0600
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace duv {

// --- start.cpp ---------------------------------------------------------------------------

// Exit codes: how a run ended, for whoever started it (a deployment engine,
// say). 0 and 3010 are the two a deployment engine reads as success; every
// other code means the run did not reach its end. The README tables them.
const int kCompleteRun = 0;               // the script reached its end (and the help)
const int kNameCheckFailed = 1;           // the program was renamed; nothing ran
const int kStoppedBeforeAnyChange = 2;    // something was in the way; nothing changed
const int kInterpreterDidNotStart = 3;    // cmd.exe could not be started; nothing changed
const int kScriptEndedEarly = 4;          // the script stopped, or its interpreter ended, before its end
const int kAnotherRunUnderWay = 5;        // another run holds the machine; nothing changed
const int kCompleteRestartNeeded = 3010;  // the script reached its end and reset the network
                                          // stack: a restart completes the reset

// Lets Windows load further libraries only from the system folder. Called
// first thing in main.
void restrict_library_search();

// A library of the system folder, loaded by its full path (never looked for
// in the program's folder or the current one); null when it cannot be had.
HMODULE system_library(const wchar_t* name);

// The Windows folder and the system folder as Windows reports them.
std::string windows_folder();
std::string system_folder();
std::wstring widen(const std::string& s);

void say(const std::string& line);
// Appends LINE to the main log C:\DUV\DUV.txt, when the script has made it.
void log_line(const std::string& line);

// Whether the program name (argument 0 as typed) passes the name check.
bool name_passes(const std::string& name);
// Writes the name-check failure and waits for one typed word.
void refuse_the_name(const std::string& name);

struct Options {
    bool silent = false;         // /s or /S
    bool help = false;           // /? or /help, before or after any /s
};
Options read_options(int argc, char* argv[]);
void show_help();

// Writes a stop message ("nothing has been changed", what is in the way, what
// to do), waits in an interactive run until it is read, and returns the exit
// code of a run stopped before any change.
int stop(const std::vector<std::string>& lines, bool silent);

// Starts PROGRAM (a full path; no search) with COMMAND_LINE in FOLDER and, if
// WAIT, waits until it ends; ENVIRONMENT, when given, is the whole environment
// block. PREPARED, when given, is called with the new process suspended,
// before it runs. Returns false when it could not be started; EXIT_CODE gets
// its code.
typedef std::function<void(const PROCESS_INFORMATION&)> Prepared;
bool start(const std::string& program, const std::string& command_line, const std::string& folder,
           bool wait, const std::wstring* environment = nullptr, DWORD* exit_code = nullptr,
           const Prepared* prepared = nullptr);

// --- files.cpp ---------------------------------------------------------------------------

extern const char kWorkFolder[];
extern const char kScriptPath[];
extern const char kBatchPath[];
extern const char kUndoFile[];
extern const char kEndMark[];
extern const char kPrivateFolder[];
extern const char kPrivateSddl[];
extern const char kToolPath[];
extern const char kQuarantineFolder[];
extern const char kHandOver[];

// Writes TEXT to a new file PATH of the private folder, with its descriptor,
// never through a link nor over anything there.
bool write_private_file(const char* path, const std::string& text);

enum class Entry { none, file, folder, link, unknown };
Entry entry_at(const std::string& path);

// Deletes a plain file (read-only ones too), never what a link points to.
bool delete_plain_file(const std::string& path);

// Whether only administrators (and the system) can change PATH: owned by
// Administrators or SYSTEM, and no allow entry that grants anyone else a right
// to write, delete or change the descriptor.
bool only_administrators_can_change(const std::string& path);

// What prepare moved aside: a C:\DUV, C:\DUV.bat or C:\DUV.dat someone else
// made, each to the name given ("" when it was not there).
struct MovedAside {
    std::string work, batch, script;
};
// Makes the working folder (or keeps the one an earlier run made), its
// private folder, and writes the script file. Returns 0 when C:\DUV.bat is
// ready to run, or the exit code of the stop. MOVED gets the names of what
// someone else made in the way, moved aside.
int prepare(bool silent, MovedAside& moved);
// The first free name PATH.1, PATH.2, ... that PATH (a file, folder or link,
// moved as itself) was moved to; "" when it could not be moved (ERROR says why).
std::string move_aside(const std::string& path, DWORD& error);

// The programs Windows names as holding the folder PATH or a file in it
// (name and process id each), from the Restart Manager; empty when it names
// none or cannot be had.
std::vector<std::string> programs_holding(const std::string& path);

// How the script ended, from the mark its last step writes (kEndMark): the
// run's own name RUN and "complete" or "restart". TEXT is the mark as read
// ("" when there is none). kCompleteRun, kCompleteRestartNeeded, or
// kScriptEndedEarly for a missing, foreign or malformed mark.
int how_the_script_ended(const std::string& text, const std::string& run);
// Reads the mark (a plain file only) and deletes it; "" when there is none.
std::string take_the_end_mark();

// --- environment.cpp ---------------------------------------------------------------------

// The profile folder of the account this process runs as, from the account's
// profile record (never from USERPROFILE, which the user can set); empty when
// Windows cannot give it.
std::wstring account_profile();

struct UserFolder;     // folders.cpp

// The script's environment block: the system's variables as Windows keeps
// them, the profile PROFILE and the user's FOLDERS (APPDATA, LOCALAPPDATA,
// TEMP, TMP among them), and what the launcher tells the script (TOLD: the
// _Duv names).
std::wstring environment_block(const std::wstring& profile, const std::vector<UserFolder>& folders,
                               const std::map<std::wstring, std::wstring>& told);

// --- folders.cpp -------------------------------------------------------------------------

// One of the running user's folders the script acts on, as the launcher
// chose it: NAME (Desktop, Documents, StartMenu, Programs, Startup, AppData,
// LocalAppData, TEMP, TMP), its PATH, the first LINK on its way ("" when
// none), what the user's side gave in its place and was REPLACED ("" when
// nothing), and whether a reparse point that is no link (a cloud
// placeholder, say: CLOUD) lies on the way.
struct UserFolder {
    std::wstring name, path, link, replaced;
    bool cloud = false;
};
// The folders for the account this process runs as, with PROFILE its profile.
std::vector<UserFolder> user_folders(const std::wstring& profile);
// Whether the application data F (AppData, LocalAppData) lies elsewhere than
// its standard place in the account's own profile PROFILE: only such a folder
// gets folder passes of its own (SYSTEM's, in its profile in the Windows
// folder, gets none; its profile is no folder of C:\users either).
bool moved_from_profile(const std::wstring& profile, const UserFolder& f);

// Whether a reparse tag makes a link (junction, symbolic link, mount point,
// or a tag of no kind known to hold data in place); 0 is no reparse point.
bool tag_is_link(DWORD tag);
// Whether PATH is a plain full path: X:\... or \\server\share\..., no "." or
// "..", no character a path cannot hold.
bool is_full_path(const std::wstring& path);
// Whether PATH lies below FOLDER (letter case ignored).
bool inside(const std::wstring& folder, const std::wstring& path);
// Whether TEMP (long form) is STANDARD or a session's numbered folder in it.
bool temp_fits(const std::wstring& standard, const std::wstring& temp);
// The first link among the folders below BASE down to FOLDER ("" when none,
// or when one is not there); OTHER_REPARSE tells of a reparse point that is
// no link on the way.
std::wstring first_link(const std::wstring& base, const std::wstring& folder, bool& other_reparse);
// A user's value as the log may show it inside double quotes.
std::wstring for_the_log(const std::wstring& value);

// --- shell.cpp ---------------------------------------------------------------------------

// A session id that no session has: one that could not be read.
const DWORD kNoSession = 0xFFFFFFFF;

// A running process named explorer.exe: its id and session, whether its
// image is the Windows folder's explorer.exe, and whether it owns the shell
// window of this desktop.
struct RunningShell {
    DWORD id = 0;
    DWORD session = 0;
    bool windows_image = false;
    bool owns_shell_window = false;
};
// END: the shell of this run's own session, which the script ends (0: none,
// as in session 0, where services and a deployment's runs live); SPARE: the
// shells of every other session, which nothing of the run ends.
struct ShellChoice {
    DWORD end = 0;
    std::vector<DWORD> spare;
};
ShellChoice choose_shells(DWORD session, const std::vector<RunningShell>& running);
std::vector<RunningShell> running_shells(const std::string& shell_image);
DWORD own_session();
// The shell of this session now, 0 when none runs.
DWORD shell_of_this_session(const std::string& shell_image);

// What decides how the shell comes back after the run.
struct ShellFacts {
    bool desktop_session = true;      // the run's session has a desktop (not session 0)
    bool shell_runs = false;          // a shell runs in it after the run
    bool shell_token = false;         // the token of its shell, taken before the run
    bool session_token = false;       // the session user's token (Windows gives it to SYSTEM only)
    bool desktop_is_run_user = false; // the desktop belongs to the run's own account
    bool linked_token = false;        // the run is elevated and has its linked, non-elevated token
    bool logon_service = true;        // the Secondary Logon service is not disabled
    bool assign_primary = false;      // the run may assign a primary token (SYSTEM)
};
enum class ShellWay {
    shell_token_by_logon_service,
    shell_token_as_user,
    session_token_as_user,
    session_token_by_logon_service,
    linked_token_by_logon_service,
    linked_token_as_user,
};
// START: whether the shell is to be started; WAYS: the ways to try, in
// order (none left: the run says it could not).
struct ShellPlan {
    bool start = false;
    std::vector<ShellWay> ways;
};
ShellPlan plan_shell_start(const ShellFacts& facts);
const char* way_name(ShellWay way);

// Enables or disables a privilege of this process; false when it holds none.
bool set_privilege(const char* name, bool on);
// A primary token of process PID (the shell), with the debug privilege
// enabled for the step when it is another account's; null when none.
HANDLE shell_token(DWORD pid);
bool same_user(HANDLE a, HANDLE b);
HANDLE own_token();
HANDLE own_linked_token();
HANDLE session_user_token(DWORD session);
// How the logs are shown after an interactive run: as the desktop's own user,
// in the ways the desktop comes back (never with the run's own token).
// SHOW: whether they are to be shown at all (an interactive run in a session
// with a desktop); WAYS: the tokens to try, in order (none: not shown, and
// the run says where they are).
ShellPlan plan_showing_logs(const ShellFacts& facts, bool interactive);
// Starts PROGRAM with ARGUMENTS as the user of TOKEN on the desktop (the
// Secondary Logon service or directly), waiting for it when WAIT.
bool start_as(HANDLE token, const std::string& program, const std::string& arguments, bool by_logon_service,
              bool wait);
bool session_user_is_this_account(DWORD session);
bool logon_service_usable();
bool may_assign_primary_token();
// Starts the shell with TOKEN, through the Secondary Logon service or
// directly.
bool start_shell_as(HANDLE token, const std::string& shell, bool by_logon_service);
// After the run: the shell of SESSION started again, as its user, when none
// runs there (never in session 0, never with the run's own token), by the
// ways plan_shell_start gives; SHELL_TOKEN is the shell's token taken before
// the run, or null. WAY gets the way that worked; SERVICE_OFF tells that the
// Secondary Logon service is disabled. The launcher calls it at the end of a
// run, the carried tool when the launcher was ended from outside.
// The tokens the desktop's user may be reached with, and the facts that
// decide which one is tried: the shell's (taken before the run), the
// session's user token, the run's own linked, non-elevated one.
struct DesktopTokens {
    HANDLE shell, own, session, linked;
    ShellFacts facts;
    DesktopTokens(DWORD session, HANDLE shell_token);
    ~DesktopTokens();
    DesktopTokens(const DesktopTokens&) = delete;
    DesktopTokens& operator=(const DesktopTokens&) = delete;
    HANDLE token_for(ShellWay way) const;
    static bool by_service(ShellWay way);
};
enum class ShellBack { not_needed, started, failed };
ShellBack start_the_shell_again(DWORD session, HANDLE shell_token, std::string& way, bool& service_off);
// The line the console and the main log get when no way worked.
std::string shell_not_back_line(bool service_off);
// Whether a process runs from exactly this image file.
bool image_runs(const std::string& image);

// A process as a snapshot shows it: its parent's id, and when it started
// (0 when that could not be read).
struct ProcessRecord {
    DWORD parent = 0;
    ULONGLONG started = 0;
};
// When PROCESS started (a handle with at least limited query access): with
// its id, what tells it from a later process given the same id. 0 when it
// cannot be read.
ULONGLONG process_started(HANDLE process);
// SELF and the processes that started it, nearest first, read from PROCESSES:
// the chain ends at a parent that is gone, whose start cannot be read, or that
// started after its child (its id was given again to another process).
std::vector<DWORD> parent_chain(DWORD self, const std::map<DWORD, ProcessRecord>& processes);
// The same for this process, from a snapshot of the running processes.
std::vector<DWORD> processes_that_started_this_one();

// --- once.cpp ----------------------------------------------------------------------------

// Whether the token of this process may run the script: a member of
// Administrators, the group enabled (an elevated administrator, SYSTEM). A
// standard user, or an administrator's filtered token (the group there for
// denying only), may not.
bool has_administrator_rights();
// The decision on the facts read: ADMIN_ENABLED the group Administrators is
// in the token and enabled.
bool may_run(bool admin_enabled);

// One run at a time. What the named object in the way of this run is:
//   taken        this run holds it now
//   under_way    another run holds it (made by an administrator or SYSTEM)
//   someone_else an object of that name is there that no run of DUV made, or
//                one this run cannot open
//   failed       Windows could not make it
enum class Hold { taken, under_way, someone_else, failed };
// How a second run judges an object of the name it found: its OWNER_ADMIN
// (owned by Administrators or SYSTEM) and OPENED (this run could open it).
Hold judge_existing(bool opened, bool owner_admin);
// Takes the run's object; HANDLE gets it (not inheritable) when taken.
Hold take_the_run(HANDLE& handle);
extern const wchar_t kRunObjectName[];
// Whether a run holds its object now (one owned by Administrators or SYSTEM):
// the restore tool puts nothing back under a run.
bool run_under_way();

// --- companion.cpp -----------------------------------------------------------------------

// VERDICT: "trusted", "untrusted", or "" when there is no companion tool;
// WHY: for an untrusted one, which object gives which account which right.
struct CompanionVerdict {
    std::string verdict;
    std::string why;
};
CompanionVerdict companion_tool_verdict();
// What in SD lets someone other than administrators and SYSTEM change
// OBJECT: its owner, or the first entry that gives another account a right
// to change it; "" when nothing does.
std::string who_else_can_change(const std::string& object, PSECURITY_DESCRIPTOR sd);

}  // namespace duv

// DUV launcher: one run, start to end. It checks its own name and options,
// makes its working folder and the script file itself, runs the cleaning
// script it carries as C:\DUV.bat through cmd.exe, in an environment it builds,
// and afterwards makes sure the machine is left usable: Task Manager unlocked,
// the user's shell running. launcher.h says which file does which job.
#include "launcher.h"

#include <iostream>

using namespace duv;

// Arguments reach main exactly as typed: no wildcard expansion by the runtime,
// so "/?" is always the help option whatever the current folder holds.
extern "C" {
int _dowildcard = 0;
}

namespace {

const char kLockKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

// What the launcher holds for the end of the run: the shell of the run's
// own session, which the script ends, and its token, taken before it runs.
DWORD g_session = kNoSession;
ShellChoice g_shells;
HANDLE g_shell_token = nullptr;
bool g_silent = false;
std::wstring g_profile;
MovedAside g_moved;
// The run's named object (once.cpp), held until the launcher ends; the
// interpreter holds a copy of its own until the script ends.
HANDLE g_run_object = nullptr;
// Whether the script shows its logs at its end (not zero-touch): the
// launcher shows them, as the desktop's user, once it has ended.
bool g_interactive = false;
int g_exit_code = kCompleteRun;
// This run's name, told to the script (_DuvRun), which writes it into its
// end mark: a mark without it is not this run's.
std::string g_run;
bool g_shell_done = false;
bool g_closing = false;      // the console is closing: nobody can read a message


// Once the script has ended (or stopped early): the desktop comes back, as
// the user it belongs to, when the run ended it or found it missing in a
// session that has one. Never with the run's own token.
void bring_back_the_shell() {
    if (g_shell_done) return;
    g_shell_done = true;
    std::string way;
    bool service_off = false;
    if (start_the_shell_again(g_session, g_shell_token, way, service_off) != ShellBack::failed) return;
    const std::string line = shell_not_back_line(service_off);
    log_line(line);
    say(line);
    // An interactive run keeps its window open until the message is read.
    DWORD mode;
    if (!g_silent && !g_closing && GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
        say("Press Enter to close this window.");
        std::string answer;
        std::getline(std::cin, answer);
    }
}

// An interactive run's logs, once the script has ended: the main log (the
// launcher waits until it is closed), then the deletion log, in Notepad as
// the desktop's own user. Nothing holding the run's token gets a window on
// the user's desktop (its File > Open would start any program with the
// run's rights). Where the desktop's user cannot be reached, or there is no
// desktop, the console and the main log say where the logs are.
void show_the_logs() {
    if (!g_interactive) return;
    const std::string notepad = system_folder() + "\\notepad.exe";
    const std::string main_log = "C:\\DUV\\DUV.txt", deletions = "C:\\DUV\\Cleaned.txt";
    DesktopTokens t(g_session, g_shell_token);
    for (ShellWay way : plan_showing_logs(t.facts, g_interactive).ways) {
        HANDLE token = t.token_for(way);
        const bool by_service = DesktopTokens::by_service(way);
        if (!start_as(token, notepad, main_log, by_service, true)) continue;
        start_as(token, notepad, deletions, by_service, false);
        return;
    }
    const std::string line = "The logs of this run are in C:\\DUV: " + main_log + " (the main log) and " +
                             deletions + " (the deletion log).";
    say(line);
    log_line(line);
}

// Whether Task Manager is unlocked for this user, as the registry says now.
bool task_manager_unlocked() {
    HKEY key;
    LONG r = RegOpenKeyExA(HKEY_CURRENT_USER, kLockKey, 0, KEY_QUERY_VALUE, &key);
    if (r == ERROR_FILE_NOT_FOUND) return true;
    if (r != ERROR_SUCCESS) return false;
    DWORD value = 1, type = 0, size = sizeof value;
    r = RegQueryValueExA(key, "DisableTaskMgr", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return r == ERROR_FILE_NOT_FOUND || (r == ERROR_SUCCESS && type == REG_DWORD && value == 0);
}

// The script stopped before its end (its interpreter died, its window was
// closed): the machine must not stay locked. The lock is lifted through the
// registry tool of the system folder; the undo file is never run (anyone may
// have written into it), and it is deleted only once the lock is lifted: while
// it is there, the next look (or the user) knows the run did not finish.
void finish_for_the_script() {
    if (entry_at(kUndoFile) == Entry::file) {
        const std::string system = system_folder();
        const std::string reg = system + "\\reg.exe";
        DWORD code = 1;
        bool ran = start(reg, "\"" + reg + "\" add HKCU\\" + kLockKey +
                                  " /v DisableTaskMgr /t REG_DWORD /d 0 /f",
                         system, true, nullptr, &code);
        if ((ran && code == 0) || task_manager_unlocked()) DeleteFileA(kUndoFile);
    }
    bring_back_the_shell();
}

// Closing the console window, logging off or shutting down ends the launcher
// too, after this handler returns: the clean-up for the script is done here.
// Ctrl+C and Ctrl+Break are left to the interpreter, which asks whether to
// end the script; the launcher waits on either way.
BOOL WINAPI on_console_event(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    g_closing = true;
    Sleep(500);     // the interpreter gets the same event; let it end first
    finish_for_the_script();
    return FALSE;
}

// The script switches the console's code page while it reads its catalogues
// and switches it back before it ends; a script that ends early (stopped with
// Ctrl+C, say) leaves it switched. The user's code pages are taken before the
// script runs and put back after it; 0 means there is no console.
struct CodePages {
    UINT input = GetConsoleCP();
    UINT output = GetConsoleOutputCP();
};

void restore(const CodePages& user) {
    if (user.input != 0 && GetConsoleCP() != user.input) SetConsoleCP(user.input);
    if (user.output != 0 && GetConsoleOutputCP() != user.output) SetConsoleOutputCP(user.output);
}

void run_script(const char* argument) {
    const std::string system = system_folder();
    const std::string cmd = system + "\\cmd.exe";
    std::map<std::wstring, std::wstring> told;
    // The companion tool's presence makes the run zero-touch; its verdict
    // decides whether the script runs its files and spares its process.
    const CompanionVerdict hob = companion_tool_verdict();
    if (!hob.verdict.empty()) told[L"_DuvHob"] = widen(hob.verdict);
    if (!hob.why.empty()) told[L"_DuvHobWhy"] = widen(hob.why);
    // Windows' own record of a Safe Mode start, not text in the environment.
    if (GetSystemMetrics(SM_CLEANBOOT) != 0) told[L"_DuvSafeMode"] = L"1";
    // The launcher starts the shell again after the run, as its own user;
    // its process number lets the script see whether it still runs.
    told[L"_DuvShell"] = L"launcher";
    told[L"_DuvLauncher"] = std::to_wstring(GetCurrentProcessId());
    // The processes the script must never end, by their ids: the launcher and
    // the ones that started it (a deployment's agent, say).
    // The shells of other sessions are other users' desktops: never ended
    // either. The shell the script ends is the one of this session (none in
    // session 0).
    std::wstring keep;
    for (DWORD id : processes_that_started_this_one()) keep += (keep.empty() ? L"" : L" ") + std::to_wstring(id);
    for (DWORD id : g_shells.spare) keep += (keep.empty() ? L"" : L" ") + std::to_wstring(id);
    told[L"_DuvKeep"] = keep;
    // The same ids as the filter that leaves them out of a kill by name.
    std::wstring filter;
    for (size_t i = 0, j; i < keep.size(); i = j + 1) {
        j = keep.find(L' ', i);
        if (j == std::wstring::npos) j = keep.size();
        filter += (filter.empty() ? L"" : L" ") + (L"/fi \"PID ne " + keep.substr(i, j - i) + L"\"");
    }
    told[L"_DuvKeepFilter"] = filter;
    told[L"_DuvSession"] = std::to_wstring(g_session);
    if (g_shells.end) told[L"_DuvShellPid"] = std::to_wstring(g_shells.end);
    // Where a C:\DUV someone else made went (C:\DUV.<n>): the script says so
    // once its banner is up.
    if (!g_moved.work.empty()) told[L"_DuvAside"] = widen(g_moved.work);
    // Where a C:\DUV.bat or C:\DUV.dat someone else made went: the log says so.
    if (!g_moved.batch.empty()) told[L"_DuvAsideBat"] = widen(g_moved.batch);
    if (!g_moved.script.empty()) told[L"_DuvAsideDat"] = widen(g_moved.script);
    told[L"_DuvRun"] = widen(g_run);
    // The user's folders where Windows keeps them for the account, the first
    // link on each one's way, and each value of the user's that was not
    // taken (the script logs it).
    const std::vector<UserFolder> folders = user_folders(g_profile);
    told[L"_DuvFolders"] = L"1";
    for (const UserFolder& f : folders) {
        std::wstring name = f.name;
        if (name == L"TEMP") name = L"Temp";
        if (name == L"TMP") name = L"Tmp";
        if (name != L"AppData" && name != L"LocalAppData" && name != L"Temp" && name != L"Tmp")
            told[L"_Duv" + name] = f.path;
        if (!f.link.empty()) told[L"_DuvLink" + name] = f.link;
        if (f.cloud) told[L"_DuvCloud" + name] = L"1";
        // Application data Windows keeps elsewhere than in the account's own
        // profile gets folder passes of its own; the standard folder of a
        // profile outside C:\users (SYSTEM's, in the Windows folder) does not.
        if (moved_from_profile(g_profile, f)) told[L"_DuvMoved" + name] = L"1";
        if (!f.replaced.empty()) told[L"_DuvWas" + name] = for_the_log(f.replaced);
    }
    // The carried tool, which the launcher wrote into its private folder.
    told[L"_DuvTool"] = widen(kToolPath);
    // The run's folder in the quarantine (the tool makes it on first use).
    told[L"_DuvQuarantine"] = widen(std::string(kQuarantineFolder) + "\\" + g_run);
    const std::wstring environment = environment_block(g_profile, folders, told);
    // Should the launcher be ended from outside while the script runs on, the
    // tool brings the desktop back at the script's end, as its user: it needs
    // the shell's token taken before the run, which only the launcher holds.
    // The interpreter gets a handle to it (not inherited by anything it
    // starts), and the private folder the facts that let the tool tell this
    // launcher and this interpreter from later processes given their ids.
    // The interpreter also holds the run's object until the script ends, when
    // the launcher is ended before as well (once.cpp): its copy is not
    // inheritable, so nothing the script starts holds it.
    g_interactive = std::string(argument) != "/s" && hob.verdict.empty();
    const Prepared hand_over = [](const PROCESS_INFORMATION& pi) {
        HANDLE held = nullptr;
        if (g_run_object)
            DuplicateHandle(GetCurrentProcess(), g_run_object, pi.hProcess, &held, 0, FALSE, DUPLICATE_SAME_ACCESS);
        HANDLE remote = nullptr;
        if (!g_shell_token || !DuplicateHandle(GetCurrentProcess(), g_shell_token, pi.hProcess, &remote, 0, FALSE,
                                               DUPLICATE_SAME_ACCESS))
            remote = nullptr;
        write_private_file(kHandOver,
                           "launcher " + std::to_string(GetCurrentProcessId()) + " " +
                               std::to_string(process_started(GetCurrentProcess())) + "\r\n" +
                               "interpreter " + std::to_string(pi.dwProcessId) + " " +
                               std::to_string(process_started(pi.hProcess)) + "\r\n" +
                               "token " + std::to_string(reinterpret_cast<ULONG_PTR>(remote)) + "\r\n");
    };
    if (!start(cmd, "\"" + cmd + "\" /d /e:on /v:off /c C:\\DUV.bat " + argument, system, true, &environment,
               nullptr, &hand_over)) {
        say("DUV could not start the command interpreter " + cmd + ".");
        g_exit_code = kInterpreterDidNotStart;
    }
}

}  // namespace

void run_silent() {
    run_script("/s");
}

void run_non_silent() {
    run_script("/5");
}

int main(int argc, char* argv[]) {
    // Before anything can load a library: only from the system folder.
    restrict_library_search();

    const std::string name = argc > 0 && argv[0] ? argv[0] : "";
    if (!name_passes(name)) {
        refuse_the_name(name);
        return kNameCheckFailed;
    }
    const Options options = read_options(argc, argv);
    if (options.help) {
        show_help();
        return kCompleteRun;
    }

    // Administrator rights, or no run. The program asks Windows for them; a
    // run without (UAC off for a standard user) changes nothing, makes no
    // folder.
    if (!has_administrator_rights())
        return stop({"DUV needs administrator rights, and this run has none.",
                     "Run DUV as an administrator (right-click DUV.exe, Run as administrator), then run it "
                     "again."},
                    options.silent);

    // The account's own profile, or no run: the user's variables are never
    // taken in its place.
    g_profile = account_profile();
    if (g_profile.empty())
        return stop({"Windows could not tell DUV the profile folder of this account.",
                     "Sign out and sign in again (or restart Windows), then run DUV again."},
                    options.silent);

    // One run at a time: held before anything changes, until the script ends.
    switch (take_the_run(g_run_object)) {
    case Hold::taken:
        break;
    case Hold::under_way:
        stop({"Another run of DUV is under way on this computer.",
              "Wait until it has finished, then run DUV again if it is still needed."},
             options.silent);
        return kAnotherRunUnderWay;
    case Hold::someone_else:
        return stop({"Something other than DUV holds the name DUV uses to run only once at a time (" +
                         std::string(kRunObjectName, kRunObjectName + wcslen(kRunObjectName)) + ").",
                     "Restart Windows, then run DUV again."},
                    options.silent);
    case Hold::failed:
        return stop({"Windows could not make the object DUV holds while it runs.",
                     "Restart Windows, then run DUV again."},
                    options.silent);
    }

    if (int stopped = prepare(options.silent, g_moved)) return stopped;

    g_silent = options.silent;
    g_session = own_session();
    g_shells = choose_shells(g_session, running_shells(windows_folder() + "\\explorer.exe"));
    g_shell_token = shell_token(g_shells.end);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    const CodePages user;
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    g_run = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter.QuadPart);
    if (options.silent)
        run_silent();
    else
        run_non_silent();
    // The script's last step marks its end; without this run's mark it ended
    // early (its own stop, or its interpreter ended), whatever cmd.exe's exit
    // code says: that is only the code of the last command run.
    const std::string mark = take_the_end_mark();
    if (g_exit_code == kCompleteRun) g_exit_code = how_the_script_ended(mark, g_run);
    // A run that reached its end shows its logs, as the script's last steps
    // would have, before the desktop comes back.
    if (g_exit_code == kCompleteRun || g_exit_code == kCompleteRestartNeeded) show_the_logs();
    finish_for_the_script();
    restore(user);

    // The script deletes its own file at its end; one that stopped early
    // leaves it. Only a plain file is deleted.
    delete_plain_file(kBatchPath);
    delete_plain_file(kScriptPath);
    return g_exit_code;
}

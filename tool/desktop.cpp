// The desktop back as its user when the launcher was ended from outside (a
// deployment engine's time limit, taskkill /f): the script runs on to its
// end, and its last lines call this verb, which does what the launcher would
// have done. The launcher handed it the shell's token, taken before the run,
// as a handle in the script's interpreter, and wrote in its private folder
// what tells the launcher and that interpreter from any later process given
// their ids: their ids and start times, and the handle's value.
#include "tool.h"

#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>

namespace duvtool {

namespace {

// The launcher's hand-over (its kHandOver), which only administrators read.
const char kHandOver[] = "C:\\DUV\\Private\\Desktop.txt";

}  // namespace

bool read_hand_over(HandOver& h) {
    HANDLE f = CreateFileA(kHandOver, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    char buffer[512];
    DWORD n = 0;
    bool read = ReadFile(f, buffer, sizeof buffer - 1, &n, nullptr);
    CloseHandle(f);
    if (!read) return false;
    buffer[n] = '\0';
    unsigned long lid = 0, iid = 0;
    unsigned long long lstart = 0, istart = 0, token = 0;
    if (std::sscanf(buffer, "launcher %lu %llu interpreter %lu %llu token %llu", &lid, &lstart, &iid, &istart,
                    &token) != 5)
        return false;
    h.launcher = lid;
    h.launcher_started = lstart;
    h.interpreter = iid;
    h.interpreter_started = istart;
    h.token = static_cast<ULONG_PTR>(token);
    return true;
}

namespace {

// Whether the process ID that started at STARTED still runs: an id alone may
// have been given to another process since.
bool still_runs(DWORD id, ULONGLONG started) {
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
    if (!p) return false;
    bool runs = started != 0 && duv::process_started(p) == started && WaitForSingleObject(p, 0) == WAIT_TIMEOUT;
    CloseHandle(p);
    return runs;
}

DWORD parent_of_this_process() {
    DWORD parent = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == GetCurrentProcessId()) parent = entry.th32ParentProcessID;
    CloseHandle(snapshot);
    return parent;
}

// The shell's token, taken from the interpreter that started this process,
// only when that is the interpreter the launcher handed it to; null
// otherwise. The interpreter's copy is closed as it is taken.
HANDLE token_from_the_interpreter(const HandOver& h) {
    if (!h.token || parent_of_this_process() != h.interpreter) return nullptr;
    HANDLE interpreter = OpenProcess(PROCESS_DUP_HANDLE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, h.interpreter);
    if (!interpreter) return nullptr;
    HANDLE token = nullptr;
    if (duv::process_started(interpreter) != h.interpreter_started ||
        !DuplicateHandle(interpreter, reinterpret_cast<HANDLE>(h.token), GetCurrentProcess(), &token, 0, FALSE,
                         DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE))
        token = nullptr;
    CloseHandle(interpreter);
    return token;
}


// What became of the hand-over, added to it: the way the desktop was
// started, or that it was not (for whoever looks into the run afterwards).
void note(const std::string& outcome) {
    HANDLE f = CreateFileA(kHandOver, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    const std::string text = outcome + "\r\n";
    DWORD written = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
}

}  // namespace

int desktop() {
    HandOver h;
    const bool handed = read_hand_over(h);
    // The launcher still runs: it brings the desktop back itself, after the
    // script, with the same token.
    if (handed && still_runs(h.launcher, h.launcher_started)) return 0;
    HANDLE token = handed ? token_from_the_interpreter(h) : nullptr;
    note(token ? "token taken" : "no token");
    std::string way;
    bool service_off = false;
    const duv::ShellBack back = duv::start_the_shell_again(duv::own_session(), token, way, service_off);
    if (token) CloseHandle(token);
    if (back == duv::ShellBack::started) {
        note("started " + way);
        duv::say("DUV's launcher had ended; the Windows desktop was started again as its user (" + way + ").");
        return 0;
    }
    if (back == duv::ShellBack::not_needed) {
        note("running");
        return 0;
    }
    note("not started");
    // Never with the run's own token: where no token of the desktop's user
    // could be had, the desktop stays down, and the log says so.
    const std::string line = duv::shell_not_back_line(service_off);
    duv::log_line(line);
    duv::say(line);
    return 1;
}

}  // namespace duvtool

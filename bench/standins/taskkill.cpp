// taskkill: ends running processes the way Windows' kill tool does.
//   taskkill [/f] [/t] { /pid N | /im NAME } ... [/fi "PID ne N"]...
// Options in any case, several /pid and /im in one call; NAME may hold '*'
// and '?' and is compared without regard to case. With /f a process is
// terminated at once (and waited for, so that it is gone when the tool
// returns); without /f its top-level windows are asked to close. /t ends the
// child processes too. The tool never ends itself (its parent cmd.exe only
// when a target names it). Reports go to standard output (SUCCESS) and
// standard error (ERROR). Exit code: 0 when every target was ended, 128 when
// a target was not found, 1 when a process could not be ended. A wrong
// command line (an unknown word such as "1", /pid without a number) ends
// nothing and exits with 1. A filter "PID ne N" (the only one read) leaves
// process N out of every target; a target whose every match is left out
// ends nothing and is not an error.
#include "common.h"

#include <tlhelp32.h>

#include <cwchar>
#include <set>

namespace {

struct Entry {
  DWORD pid;
  DWORD parent;
  std::wstring image;
};

struct Target {
  bool by_pid;
  std::wstring value;
};

std::vector<Entry> snapshot() {
  std::vector<Entry> list;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return list;
  PROCESSENTRY32W e;
  e.dwSize = sizeof e;
  for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e))
    list.push_back({e.th32ProcessID, e.th32ParentProcessID, e.szExeFile});
  CloseHandle(snap);
  return list;
}

struct WindowSearch {
  DWORD pid;
  int found;
};

BOOL CALLBACK close_window(HWND window, LPARAM param) {
  WindowSearch* search = reinterpret_cast<WindowSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == search->pid) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    ++search->found;
  }
  return TRUE;
}

// Ends one process; on failure returns the reason.
bool end_process(DWORD pid, bool force, std::wstring* reason) {
  if (!force) {
    WindowSearch search = {pid, 0};
    EnumWindows(close_window, reinterpret_cast<LPARAM>(&search));
    if (search.found == 0) *reason = L"This process can only be terminated forcefully (with /F option).";
    return search.found > 0;
  }
  HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  if (h == nullptr || !TerminateProcess(h, 1)) {
    *reason = L"Access is denied.";
    if (h != nullptr) CloseHandle(h);
    return false;
  }
  WaitForSingleObject(h, 5000);
  CloseHandle(h);
  return true;
}

class Killer {
 public:
  Killer(bool force, bool tree, const std::set<DWORD>& spared) : force_(force), tree_(tree), spared_(spared) {}

  int result() const { return failed_ ? 1 : (missing_ ? 128 : 0); }

  void kill(const Target& t) {
    std::vector<Entry> list = snapshot();
    bool found = false;
    for (const Entry& e : list) {
      bool match = t.by_pid ? std::to_wstring(e.pid) == t.value : bench::wildcard_match(t.value, e.image);
      if (!match || e.pid == GetCurrentProcessId()) continue;
      found = true;
      if (spared_.count(e.pid)) continue;
      if (ended_.count(e.pid)) continue;  // already gone with a tree
      if (tree_) kill_children(list, e.pid, 0);
      std::wstring reason;
      std::wstring pid = std::to_wstring(e.pid);
      std::wstring what = t.by_pid ? L"process with PID " + pid
                                   : L"process \"" + e.image + L"\" with PID " + pid;
      if (end_process(e.pid, force_, &reason)) {
        ended_.insert(e.pid);
        bench::out(force_ ? L"SUCCESS: The " + what + L" has been terminated.\r\n"
                          : L"SUCCESS: Sent termination signal to the " + what + L".\r\n");
      } else {
        failed_ = true;
        bench::err(L"ERROR: The " + what + L" could not be terminated.\r\nReason: " + reason + L"\r\n");
      }
    }
    if (!found) {
      missing_ = true;
      bench::err(L"ERROR: The process \"" + t.value + L"\" not found.\r\n");
    }
  }

 private:
  // Parent numbers may be stale and form a loop: the depth is bounded.
  void kill_children(const std::vector<Entry>& list, DWORD parent, int depth) {
    if (depth > 32) return;
    for (const Entry& e : list) {
      if (e.parent != parent || e.pid == parent || e.pid == GetCurrentProcessId() || ended_.count(e.pid))
        continue;
      kill_children(list, e.pid, depth + 1);
      std::wstring reason;
      std::wstring pid = std::to_wstring(e.pid), ppid = std::to_wstring(parent);
      if (end_process(e.pid, force_, &reason)) {
        ended_.insert(e.pid);
        bench::out(L"SUCCESS: The process with PID " + pid + L" (child process of PID " + ppid +
                   L") has been terminated.\r\n");
      } else {
        failed_ = true;
        bench::err(L"ERROR: The process with PID " + pid + L" (child process of PID " + ppid +
                   L") could not be terminated.\r\nReason: " + reason + L"\r\n");
      }
    }
  }

  bool force_, tree_;
  std::set<DWORD> spared_;
  bool failed_ = false, missing_ = false;
  std::set<DWORD> ended_;
};

}  // namespace

int main() {
  bench::journal();
  std::vector<std::wstring> args = bench::arguments();
  bool force = false, tree = false;
  std::vector<Target> targets;
  std::set<DWORD> spared;
  for (size_t i = 1; i < args.size(); ++i) {
    std::wstring a = bench::lower(args[i]);
    if (a == L"/?") {
      bench::out(L"TASKKILL [/F] [/T] { [/PID processid | /IM imagename] }\r\n");
      return 0;
    } else if (a == L"/f") {
      force = true;
    } else if (a == L"/t") {
      tree = true;
    } else if (a == L"/pid" || a == L"/im") {
      if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1][0] == L'/')
        return bench::value_expected(args[i]);
      std::wstring value = args[++i];
      if (a == L"/pid" && value.find_first_not_of(L"0123456789") != std::wstring::npos)
        return bench::usage_error(L"Invalid argument/option - '" + value + L"'.");
      targets.push_back({a == L"/pid", value});
    } else if (a == L"/fi") {
      if (i + 1 >= args.size()) return bench::value_expected(args[i]);
      std::wstring f = bench::lower(args[++i]);
      const std::wstring prefix = L"pid ne ";
      std::wstring number = f.compare(0, prefix.size(), prefix) == 0 ? f.substr(prefix.size()) : L"";
      if (number.empty() || number.find_first_not_of(L"0123456789") != std::wstring::npos)
        return bench::usage_error(L"The search filter cannot be recognized.");
      spared.insert(static_cast<DWORD>(std::wcstoul(number.c_str(), nullptr, 10)));
    } else {
      return bench::usage_error(L"Invalid argument/option - '" + args[i] + L"'.");
    }
  }
  if (targets.empty()) return bench::usage_error(L"Invalid syntax. Neither /FI nor /PID nor /IM were specified.");

  Killer killer(force, tree, spared);
  for (const Target& t : targets) killer.kill(t);
  return killer.result();
}

// tasklist: lists the processes that really run on the machine, taken from a
// process snapshot, in the layouts that Windows' listing tool prints:
//   tasklist [/v] [/fo table|list|csv] [/nh] [/fi "FILTER"]...
// Options in any case. Every process is shown in session "Console" number 1,
// with status "Running", the running account as its user and the title of
// one of its top-level windows (preferably a visible one) or "N/A". The
// snapshot of the simulated machine has no kernel processes, so the two
// rows that head every Windows listing, "System Idle Process" (PID 0) and
// "System" (PID 4), are added when missing: scripts skip them by count.
// Filters: IMAGENAME, PID and WINDOWTITLE with eq or ne ('*' allowed); PID
// also with gt, lt, ge and le (numbers compared).
#include "common.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <cwchar>
#include <map>

namespace {

// One row of the listing; the defaults are what a row shows when the process cannot be opened or
// when /v is absent, and `snapshot` fills in image, PID and user for every row.
struct Process {
  std::wstring image;
  DWORD pid = 0;
  std::wstring session_name = L"Console";
  DWORD session = 1;
  std::wstring memory = L"0 K";
  std::wstring user;
  std::wstring cpu = L"0:00:00";
  std::wstring title = L"N/A";
};

// Width is the fixed character count of a table column, and right selects right alignment; the
// title doubles as the CSV header and the LIST label.
struct Column {
  const wchar_t* title;
  int width;
  bool right;
};

// Ordered as `fields` emits values: the first five are the default columns, and all nine are used
// with /v, so `table_line` can index this array by value position.
const Column kColumns[] = {
    {L"Image Name", 25, false}, {L"PID", 8, true},          {L"Session Name", 16, false},
    {L"Session#", 11, true},    {L"Mem Usage", 12, true},   {L"Status", 15, false},
    {L"User Name", 50, false},  {L"CPU Time", 12, true},    {L"Window Title", 72, false},
};

// The field and op strings are stored lowercased by the parser, while value keeps its original
// text.
struct Filter {
  std::wstring field;  // imagename, pid, windowtitle
  std::wstring op;     // eq, ne; for pid also gt, lt, ge, le
  std::wstring value;
};

// Groups the kilobyte count by thousands from the right, e.g. 1,234,567,890 bytes gives 1205632,
// then the inserts at 4 and 1 give "1,205,632 K"; working right to left keeps the earlier insert
// positions valid.
std::wstring kilobytes(SIZE_T bytes) {
  std::wstring digits = std::to_wstring(bytes / 1024);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, L",");
  return digits + L" K";
}

std::wstring cpu_time(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return L"0:00:00";
  // Kernel plus user time, in 100-nanosecond units, hence the division by 10,000,000 for seconds;
  // 3725 seconds prints as "1:02:05".
  ULONGLONG ticks = (ULARGE_INTEGER{{kernel.dwLowDateTime, kernel.dwHighDateTime}}).QuadPart +
                    (ULARGE_INTEGER{{user.dwLowDateTime, user.dwHighDateTime}}).QuadPart;
  ULONGLONG s = ticks / 10000000ULL;
  wchar_t text[32];
  std::swprintf(text, 32, L"%llu:%02llu:%02llu", s / 3600, s / 60 % 60, s % 60);
  return text;
}

// PID -> window title: a visible titled window wins over a hidden one.
std::map<DWORD, std::pair<bool, std::wstring>> g_titles;

// `EnumWindows` passes no context here, so results go to `g_titles`; untitled windows are skipped.
// The first titled window of a PID is kept unless a later visible one replaces a hidden one.
BOOL CALLBACK note_window(HWND window, LPARAM) {
  wchar_t text[512];
  int n = GetWindowTextW(window, text, 512);
  if (n <= 0) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  bool visible = IsWindowVisible(window) != FALSE;
  auto found = g_titles.find(pid);
  if (found == g_titles.end() || (visible && !found->second.first))
    g_titles[pid] = {visible, std::wstring(text, n)};
  return TRUE;
}

std::vector<Process> snapshot(bool verbose) {
  std::vector<Process> list;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return list;
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof entry;
  std::wstring account = bench::account_name();
  for (BOOL more = Process32FirstW(snap, &entry); more; more = Process32NextW(snap, &entry)) {
    Process p;
    p.image = entry.szExeFile;
    p.pid = entry.th32ProcessID;
    p.user = account;
    // When the process cannot be opened, the row keeps "0 K" and "0:00:00".
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, p.pid);
    if (h != nullptr) {
      PROCESS_MEMORY_COUNTERS counters;
      if (GetProcessMemoryInfo(h, &counters, sizeof counters)) p.memory = kilobytes(counters.WorkingSetSize);
      // CPU time is read only when it will be shown or filtered on.
      if (verbose) p.cpu = cpu_time(h);
      CloseHandle(h);
    }
    list.push_back(p);
  }
  CloseHandle(snap);

  // The idle row is recognised by PID 0, the System row by its image name, so a real one of either
  // is never doubled.
  bool has_idle = false, has_system = false;
  for (const Process& p : list) {
    has_idle |= p.pid == 0;
    has_system |= p.image == L"System";
  }
  std::vector<Process> head;
  if (!has_idle) head.push_back({L"System Idle Process", 0, L"Services", 0, L"8 K", L"NT AUTHORITY\\SYSTEM",
                                 L"0:00:00", L"N/A"});
  if (!has_system) head.push_back({L"System", 4, L"Services", 0, L"144 K", L"NT AUTHORITY\\SYSTEM",
                                   L"0:00:00", L"N/A"});
  // Inserting at the front keeps the two heading rows first, with idle before System, as scripts
  // that skip rows by count expect.
  list.insert(list.begin(), head.begin(), head.end());

  if (verbose) {
    EnumWindows(note_window, 0);
    for (Process& p : list) {
      auto found = g_titles.find(p.pid);
      // The idle row always keeps "N/A", so a title noted under PID 0 is never shown on it.
      if (p.pid != 0 && found != g_titles.end()) p.title = found->second.second;
    }
  }
  return list;
}

// Five values, or nine with /v, in `kColumns` order; the status is always "Running".
std::vector<std::wstring> fields(const Process& p, bool verbose) {
  std::vector<std::wstring> f = {p.image, std::to_wstring(p.pid), p.session_name,
                                 std::to_wstring(p.session), p.memory};
  if (verbose) {
    f.push_back(L"Running");
    f.push_back(p.user);
    f.push_back(p.cpu);
    f.push_back(p.title);
  }
  return f;
}

std::wstring table_line(const std::vector<std::wstring>& values) {
  std::wstring line;
  for (size_t i = 0; i < values.size(); ++i) {
    const Column& c = kColumns[i];
    // Values longer than the column are cut. A PID of 1234 in the 8-wide right-aligned column
    // becomes "    1234".
    std::wstring v = values[i].substr(0, c.width);
    std::wstring pad(c.width - v.size(), L' ');
    if (i > 0) line += L' ';
    bool last = i + 1 == values.size();
    // The last column is left unpadded when left-aligned, so lines carry no trailing spaces.
    line += c.right ? pad + v : (last ? v : v + pad);
  }
  return line + L"\r\n";
}

// Filters are joined by AND: the first that fails drops the row.
bool passes(const Process& p, const std::vector<Filter>& filters) {
  for (const Filter& f : filters) {
    if (f.field == L"pid" && f.op != L"eq" && f.op != L"ne") {
      unsigned long value = std::wcstoul(f.value.c_str(), nullptr, 10);
      // Numeric comparison, e.g. "pid gt 4" keeps 8 but drops 0 and 4; the parser has already
      // ensured the value is all digits.
      bool keep = f.op == L"gt" ? p.pid > value : f.op == L"lt" ? p.pid < value
                : f.op == L"ge" ? p.pid >= value : p.pid <= value;
      if (!keep) return false;
      continue;
    }
    bool match;
    if (f.field == L"pid")
      match = std::to_wstring(p.pid) == f.value;
    else if (f.field == L"imagename")
      match = bench::wildcard_match(f.value, p.image);
    else
      match = bench::wildcard_match(f.value, p.title);
    // With eq a row must match and with ne it must not.
    if (match != (f.op == L"eq")) return false;
  }
  return true;
}

}  // namespace

int main() {
  bench::journal();
  std::vector<std::wstring> args = bench::arguments();
  bool verbose = false, no_header = false;
  std::wstring format = L"table";
  std::vector<Filter> filters;
  for (size_t i = 1; i < args.size(); ++i) {
    std::wstring a = bench::lower(args[i]);
    if (a == L"/?") {
      bench::out(L"TASKLIST [/FI filter] [/FO TABLE|LIST|CSV] [/NH] [/V]\r\n");
      return 0;
    } else if (a == L"/v") {
      verbose = true;
    } else if (a == L"/nh") {
      no_header = true;
    } else if (a == L"/fo" || a == L"/fi") {
      if (i + 1 >= args.size()) return bench::value_expected(args[i]);
      std::wstring value = args[++i];
      if (a == L"/fo") {
        format = bench::lower(value);
        if (format != L"table" && format != L"list" && format != L"csv")
          return bench::usage_error(L"Invalid value '" + value + L"' has been specified for the '/FO' option.");
        continue;
      }
      // "FIELD OP VALUE", VALUE being the rest of the text.
      std::wstring field, op;
      // In "windowtitle eq My App" the first two spaces split off field and op; the rest, "My
      // App", keeps its own spaces. With fewer than two spaces, field and op stay empty and the
      // check below rejects the filter.
      size_t sp1 = value.find(L' ');
      size_t sp2 = sp1 == std::wstring::npos ? sp1 : value.find(L' ', sp1 + 1);
      if (sp2 != std::wstring::npos) {
        field = bench::lower(value.substr(0, sp1));
        op = bench::lower(value.substr(sp1 + 1, sp2 - sp1 - 1));
      }
      bool ordered = op == L"gt" || op == L"lt" || op == L"ge" || op == L"le";
      std::wstring rest = sp2 == std::wstring::npos ? std::wstring() : value.substr(sp2 + 1);
      if ((field != L"imagename" && field != L"pid" && field != L"windowtitle") ||
          (op != L"eq" && op != L"ne" && !(field == L"pid" && ordered)) ||
          (field == L"pid" && (rest.empty() || rest.find_first_not_of(L"0123456789") != std::wstring::npos))) {
        // A bad filter ends the run with exit code 1 before any process is listed.
        bench::err(L"ERROR: The search filter cannot be recognized.\r\n");
        return 1;
      }
      filters.push_back({field, op, rest});
    } else {
      return bench::usage_error(L"Invalid argument/option - '" + args[i] + L"'.");
    }
  }
  // Checked after all options are read, so the order of /nh and /fo does not matter.
  if (no_header && format == L"list") {
    bench::err(L"ERROR: \"NH\" switch not allowed with \"LIST\" format.\r\nType \"TASKLIST /?\" for usage.\r\n");
    return 1;
  }

  std::vector<Process> shown;
  // Filters need titles and times too, so the full snapshot is taken whenever any filter is
  // present.
  for (const Process& p : snapshot(verbose || !filters.empty()))
    if (passes(p, filters)) shown.push_back(p);
  // An empty result is not an error: the message goes to standard output and the exit code is 0.
  if (shown.empty()) {
    bench::out(L"INFO: No tasks are running which match the specified criteria.\r\n");
    return 0;
  }

  size_t count = verbose ? 9 : 5;
  std::wstring text;
  if (format == L"table") {
    // The table begins with an empty line; the header and the rule line of '=' are left out with
    // /nh.
    text += L"\r\n";
    if (!no_header) {
      std::vector<std::wstring> titles, rules;
      for (size_t i = 0; i < count; ++i) {
        titles.push_back(kColumns[i].title);
        rules.push_back(std::wstring(kColumns[i].width, L'='));
      }
      text += table_line(titles) + table_line(rules);
    }
    for (const Process& p : shown) text += table_line(fields(p, verbose));
  } else if (format == L"csv") {
    auto csv = [](const std::vector<std::wstring>& values) {
      std::wstring line;
      // Each value is wrapped in quotes and joined by commas.
      for (size_t i = 0; i < values.size(); ++i) line += (i ? L",\"" : L"\"") + values[i] + L"\"";
      return line + L"\r\n";
    };
    if (!no_header) {
      std::vector<std::wstring> titles;
      for (size_t i = 0; i < count; ++i) titles.push_back(kColumns[i].title);
      text += csv(titles);
    }
    for (const Process& p : shown) text += csv(fields(p, verbose));
  } else {
    for (const Process& p : shown) {
      std::vector<std::wstring> values = fields(p, verbose);
      text += L"\r\n";
      for (size_t i = 0; i < count; ++i) {
        std::wstring label = std::wstring(kColumns[i].title) + L":";
        // Labels are padded to 14 characters, so "PID:" is followed by 10 spaces, and each process
        // block opens with an empty line.
        text += label + std::wstring(14 - label.size(), L' ') + values[i] + L"\r\n";
      }
    }
  }
  bench::out(text);
  return 0;
}

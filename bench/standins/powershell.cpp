// powershell: knows what a restore point needs (case ignored, PowerShell's own
// leading switches such as -NoProfile or -Command skipped):
//   Enable-ComputerRestore ...   succeeds silently;
//   checkpoint-computer -description NAME ...
//                                makes a restore point, kept in
//                                C:\SimBench\restore-points.txt (one line per
//                                point: sequence number, creation time, name).
//                                From Windows 8 on, as on Windows, when the
//                                newest point is less than 24 hours old it
//                                makes none: it prints a warning and still
//                                exits with 0;
//   (Get-ComputerRestorePoint | Measure-Object -Property SequenceNumber -Maximum).Maximum
//                                prints the newest point's sequence number, or
//                                nothing when there is none.
// The setting powershell.<command>=fail makes Enable-ComputerRestore or
// checkpoint-computer fail with a message on standard error and exit code 1.
// The setting powershell.recent_restore_point=yes stands for a point made by
// Windows an hour before the machine's first restore-point command. Any other
// command fails with exit code 1.
#include "common.h"

#include <cstdio>
#include <cwchar>

namespace {

const wchar_t kStore[] = L"C:\\SimBench\\restore-points.txt";
const wchar_t kNewest[] =
    L"(Get-ComputerRestorePoint | Measure-Object -Property SequenceNumber -Maximum).Maximum";
const unsigned long long kHour = 36000000000ULL;   // in 100 ns

struct Point {
  unsigned long seq;
  unsigned long long time;
};

unsigned long long now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

void append(const std::wstring& line) {
  HANDLE h = CreateFileW(kStore, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  std::string bytes(line.begin(), line.end());   // ASCII only
  DWORD done;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  CloseHandle(h);
}

// The newest restore point (seq 0 when there is none).
Point newest() {
  Point last{0, 0};
  FILE* f = _wfopen(kStore, L"r");
  if (!f && bench::same_text(bench::setting(L"powershell.recent_restore_point"), L"yes")) {
    append(L"1\t" + std::to_wstring(now() - kHour) + L"\tWindows Update\r\n");
    f = _wfopen(kStore, L"r");
  }
  if (!f) return last;
  unsigned long seq;
  unsigned long long time;
  while (fscanf(f, "%lu\t%llu\t%*[^\n]\n", &seq, &time) == 2)
    if (seq > last.seq) last = Point{seq, time};
  fclose(f);
  return last;
}

bool limited_to_one_a_day() {   // Windows 8 (6.2) and later
  OSVERSIONINFOW v;
  ZeroMemory(&v, sizeof v);
  v.dwOSVersionInfoSize = sizeof v;
  GetVersionExW(&v);
  return v.dwMajorVersion > 6 || (v.dwMajorVersion == 6 && v.dwMinorVersion >= 2);
}

std::wstring squeezed(const std::wstring& s) {   // blanks collapsed, ends trimmed
  std::wstring out;
  for (wchar_t c : s) {
    if (c == L' ' || c == L'\t') {
      if (!out.empty() && out.back() != L' ') out += L' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == L' ') out.pop_back();
  return out;
}

int checkpoint(const std::vector<std::wstring>& words) {
  std::wstring name;
  for (size_t i = 0; i + 1 < words.size(); ++i)
    if (bench::same_text(words[i], L"-description")) name = words[i + 1];
  Point last = newest();
  if (limited_to_one_a_day() && last.seq != 0 && now() - last.time < 24 * kHour) {
    bench::out(L"WARNING: A new system restore point cannot be created because one has already "
               L"been created within the past 1440 minutes. The frequency of restore point "
               L"creation can be changed by creating the DWORD value "
               L"'SystemRestorePointCreationFrequency' under the registry key 'HKLM\\Software\\"
               L"Microsoft\\Windows NT\\CurrentVersion\\SystemRestore'. The value of this registry "
               L"key indicates the necessary time interval (in minutes) between two restore points "
               L"creation. The default value is 1440 minutes (24 hours).\r\n");
    return 0;
  }
  append(std::to_wstring(last.seq + 1) + L"\t" + std::to_wstring(now()) + L"\t" + name + L"\r\n");
  return 0;
}

}  // namespace

int main() {
  bench::journal();
  std::vector<std::wstring> args = bench::arguments();

  size_t i = 1;
  while (i < args.size() && !args[i].empty() && args[i][0] == L'-') {
    std::wstring option = bench::lower(args[i]);
    if (option == L"-command" || option == L"-c") {
      ++i;
      break;
    }
    bool takes_value = option == L"-executionpolicy" || option == L"-ep" ||
                       option == L"-windowstyle" || option == L"-inputformat" ||
                       option == L"-outputformat";
    i += takes_value ? 2 : 1;
  }
  std::vector<std::wstring> words(args.begin() + (i < args.size() ? i : args.size()), args.end());
  std::wstring text;
  for (const std::wstring& w : words) text += (text.empty() ? L"" : L" ") + w;

  if (bench::same_text(squeezed(text), kNewest)) {
    Point last = newest();
    if (last.seq != 0) bench::out(std::to_wstring(last.seq) + L"\r\n");
    return 0;
  }

  size_t first = text.find_first_not_of(L" \t");
  std::wstring command =
      first == std::wstring::npos ? L"" : text.substr(first, text.find_first_of(L" \t", first) - first);
  const wchar_t* known[] = {L"Enable-ComputerRestore", L"checkpoint-computer"};
  for (const wchar_t* name : known) {
    if (!bench::same_text(command, name)) continue;
    if (bench::setting_says_fail((L"powershell." + std::wstring(name)).c_str())) {
      bench::err(std::wstring(name) + L" : The operation failed: system protection is not available.\r\n");
      return 1;
    }
    return bench::same_text(command, L"checkpoint-computer") ? checkpoint(words) : 0;
  }
  bench::err(L"The term '" + command +
             L"' is not recognized as the name of a cmdlet, function, script file, or operable program.\r\n");
  return 1;
}

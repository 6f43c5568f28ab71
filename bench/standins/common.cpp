#include "common.h"

#include <shellapi.h>

#include <cwctype>

namespace bench {

namespace {

const wchar_t kBenchFolder[] = L"C:\\SimBench";
const wchar_t kJournal[] = L"C:\\SimBench\\journal.txt";
const wchar_t kSettings[] = L"C:\\SimBench\\settings.txt";

// Two passes: the first call only measures the UTF-8 size, the second fills a string of that size.
// Empty text returns early because a zero length makes the conversion call fail.
std::string to_utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                 nullptr, 0, nullptr, nullptr);
  std::string bytes(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size,
                      nullptr, nullptr);
  return bytes;
}

std::wstring from_utf8(const std::string& bytes) {
  if (bytes.empty()) return std::wstring();
  int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                 nullptr, 0);
  std::wstring text(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], size);
  return text;
}

// Returns empty when S is all blanks; "  de\r" gives "de", which is how a CR left by a CR LF line
// is dropped.
std::wstring trim(const std::wstring& s) {
  size_t first = s.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return std::wstring();
  size_t last = s.find_last_not_of(L" \t\r\n");
  return s.substr(first, last - first + 1);
}

// A console handle takes wide text directly; a file or pipe gets bytes. GetConsoleOutputCP returns
// 0 without a console, hence the OEM fallback.
void write_to(DWORD which, const std::wstring& text) {
  HANDLE h = GetStdHandle(which);
  if (h == INVALID_HANDLE_VALUE || h == nullptr || text.empty()) return;
  DWORD mode, done;
  if (GetConsoleMode(h, &mode)) {
    WriteConsoleW(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
    return;
  }
  UINT cp = GetConsoleOutputCP();
  if (cp == 0) cp = GetOEMCP();
  int size = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string bytes(size, '\0');
  WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size, nullptr,
                      nullptr);
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
}

}  // namespace

// "C:\Windows\System32\NET.EXE" gives "net"; a name of just ".exe" is kept as it is, since only
// names longer than four characters lose the suffix.
std::wstring tool_name() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path, n);
  size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  name = lower(name);
  if (name.size() > 4 && (name.compare(name.size() - 4, 4, L".exe") == 0 ||
                          name.compare(name.size() - 4, 4, L".com") == 0))
    name.resize(name.size() - 4);
  return name;
}

void journal() {
  journal_as(tool_name(), GetCommandLineW());
  // A test that must end the run at a known point holds it in one tool.
  if (same_text(setting(L"hold"), tool_name())) Sleep(INFINITE);
}

void journal_as(const std::wstring& tool, const std::wstring& text) {
  std::string line = to_utf8(tool + L"\t" + text + L"\r\n");
  CreateDirectoryW(kBenchFolder, nullptr);
  // Several tools may run at once (pipes, started programs): each line goes
  // out in one append, and a locked file is retried for a few seconds.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // FILE_APPEND_DATA makes each write land at the current end, so concurrent tools do not
    // overwrite each other. After 100 failed opens, about 3 s, the line is dropped without a
    // report.
    HANDLE h = CreateFileW(kJournal, FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      DWORD done;
      WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &done, nullptr);
      CloseHandle(h);
      return;
    }
    Sleep(30);
  }
}

// The file is read afresh on every call, so a change made during a run is seen by the next lookup.
// The first line whose key matches wins; lines without '=' are skipped. " Hold = NET \r" answers
// key "hold" with "NET".
std::wstring setting(const wchar_t* key) {
  HANDLE h = CreateFileW(kSettings, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::wstring();
  std::string bytes;
  char buffer[4096];
  DWORD got;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(h);
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);

  std::wstring text = from_utf8(bytes);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    start = end + 1;
    size_t eq = line.find(L'=');
    if (eq == std::wstring::npos) continue;
    if (same_text(trim(line.substr(0, eq)), key)) return trim(line.substr(eq + 1));
  }
  return std::wstring();
}

bool setting_says_fail(const wchar_t* key) { return same_text(setting(key), L"fail"); }

std::vector<std::wstring> arguments() {
  std::vector<std::wstring> args;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (argv == nullptr) return args;
  for (int i = 0; i < count; ++i) args.emplace_back(argv[i]);
  LocalFree(argv);
  return args;
}

void out(const std::wstring& text) { write_to(STD_OUTPUT_HANDLE, text); }
void err(const std::wstring& text) { write_to(STD_ERROR_HANDLE, text); }

std::wstring lower(std::wstring s) {
  if (!s.empty()) CharLowerBuffW(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

bool same_text(const std::wstring& a, const std::wstring& b) { return lower(a) == lower(b); }

// Greedy match that backtracks only to the most recent '*', letting it swallow one more character
// each time. "*.txt" against "a.txt": '.' fails on 'a', so the star takes "a" and the rest
// matches. Trailing stars then match the empty rest.
bool wildcard_match(const std::wstring& pattern, const std::wstring& name) {
  std::wstring p = lower(pattern), n = lower(name);
  size_t pi = 0, ni = 0, star = std::wstring::npos, resume = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == L'?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == L'*') {
      star = pi++;
      resume = ni;
    } else if (star != std::wstring::npos) {
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == L'*') ++pi;
  return pi == p.size();
}

bool file_exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// GetUserNameW counts the terminating null in its size, hence user_size - 1; setting it to 1 on
// failure yields an empty user part, and a failed computer lookup an empty machine part.
std::wstring account_name() {
  wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD computer_size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(computer, &computer_size)) computer_size = 0;
  wchar_t user[257];
  DWORD user_size = 257;
  if (!GetUserNameW(user, &user_size)) user_size = 1;
  return std::wstring(computer, computer_size) + L"\\" + std::wstring(user, user_size - 1);
}

// With no HELP, "net" gives "Type "NET /?" for usage."
int usage_error(const std::wstring& message, const std::wstring& help) {
  std::wstring hint = help;
  if (hint.empty()) {
    for (wchar_t ch : tool_name()) hint += static_cast<wchar_t>(towupper(ch));
    hint += L" /?";
  }
  err(L"ERROR: " + message + L"\r\nType \"" + hint + L"\" for usage.\r\n");
  return 1;
}

int value_expected(const std::wstring& option) {
  return usage_error(L"Invalid syntax. Value expected for '" + option + L"'.");
}

// Waits without a time limit, then closes both handles, so STARTED must not be used afterwards.
int exit_code_of(const PROCESS_INFORMATION& started, DWORD unknown) {
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = unknown;
  if (!GetExitCodeProcess(started.hProcess, &code)) code = unknown;
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return static_cast<int>(code);
}

}  // namespace bench

// takeown: reports taking ownership of files and folders, as Windows' tool
// does, without changing anything (the simulated machine has no owners).
//   takeown /f NAME [/a] [/r [/d y|n]]
// Options in any case. NAME may hold '*' and '?' (matched in its folder);
// /r also reports everything below each matched folder. One SUCCESS line per
// entry on standard output; it never asks a question. Exit code 0, or 1
// when nothing matches or the command line is wrong (then nothing is done).
#include "common.h"

namespace {

std::wstring g_owner;

void report(const std::wstring& path) {
  bench::out(L"SUCCESS: The file (or folder): \"" + path + L"\" now owned by " + g_owner + L".\r\n");
}

// Reports the entries that PATTERN matches; with RECURSE also all below.
size_t take(const std::wstring& pattern, bool recurse) {
  std::wstring folder = pattern.substr(0, pattern.find_last_of(L'\\') + 1);
  size_t count = 0;
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW(pattern.c_str(), &fd);
  if (f == INVALID_HANDLE_VALUE) return 0;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    report(folder + name);
    ++count;
    if (recurse && (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) count += take(folder + name + L"\\*", true);
  } while (FindNextFileW(f, &fd));
  FindClose(f);
  return count;
}

}  // namespace

int main() {
  bench::journal();
  std::vector<std::wstring> args = bench::arguments();
  std::wstring target;
  bool admins = false, recurse = false, answer = false;
  for (size_t i = 1; i < args.size(); ++i) {
    std::wstring a = bench::lower(args[i]);
    if (a == L"/?") {
      bench::out(L"TAKEOWN /F filename [/A] [/R [/D prompt]]\r\n");
      return 0;
    } else if (a == L"/a") {
      admins = true;
    } else if (a == L"/r") {
      recurse = true;
    } else if (a == L"/f" || a == L"/d") {
      if (i + 1 >= args.size()) return bench::value_expected(args[i]);
      std::wstring value = args[++i];
      if (a == L"/f") {
        target = value;
      } else if (bench::same_text(value, L"y") || bench::same_text(value, L"n")) {
        answer = true;
      } else {
        return bench::usage_error(L"Invalid argument/option - '" + value + L"'.");
      }
    } else {
      return bench::usage_error(L"Invalid argument/option - '" + args[i] + L"'.");
    }
  }
  if (target.empty()) return bench::usage_error(L"Invalid syntax. Mandatory option '/F' is missing.");
  if (answer && !recurse) return bench::usage_error(L"Invalid syntax. /D can be used only with /R.");

  g_owner = admins ? L"the administrators group" : L"user \"" + bench::account_name() + L"\"";
  wchar_t full[MAX_PATH * 2];
  DWORD n = GetFullPathNameW(target.c_str(), MAX_PATH * 2, full, nullptr);
  std::wstring path = n > 0 && n < MAX_PATH * 2 ? std::wstring(full, n) : target;
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();

  size_t count;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (path.find_first_of(L"*?") == std::wstring::npos && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // A folder named as such: the folder itself, then with /r its content.
    report(path);
    count = 1 + (recurse ? take(path + (path.back() == L'\\' ? L"*" : L"\\*"), true) : 0);
  } else {
    count = take(path, recurse);
  }
  if (count == 0) {
    bench::err(L"ERROR: The system cannot find the file specified.\r\n");
    return 1;
  }
  return 0;
}

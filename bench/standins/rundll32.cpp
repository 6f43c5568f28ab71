// rundll32: Internet Explorer's "delete browsing history" entry point, which
// Wine cannot run (its InetCpl.cpl crashes on it); every other call goes to
// Wine's own rundll32.
//   rundll32 InetCpl.cpl,ClearMyTracksByProcess FLAGS
// FLAGS is a number (decimal, or hexadecimal after 0x). As on Windows, for
// the user who runs it: bit 0x1 empties the history folder, 0x2 the cookie
// folders, 0x8 the temporary Internet files; the folders themselves stay.
// Folders (below the profile's AppData): Local\Microsoft\Windows\History,
// Local\Microsoft\Windows\INetCookies and Roaming\Microsoft\Windows\Cookies,
// Local\Microsoft\Windows\INetCache and Local\Microsoft\Windows\Temporary
// Internet Files. The other bits (form data, passwords, add-on data) touch
// nothing the machine keeps. No output; exit code 0.
#include "builtin.h"
#include "common.h"

#include <cstdlib>

namespace {

std::wstring variable(const wchar_t* name) {
  wchar_t value[MAX_PATH * 2];
  DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH * 2);
  return n > 0 && n < MAX_PATH * 2 ? std::wstring(value, n) : std::wstring();
}

// Deletes everything inside FOLDER; FOLDER stays.
void empty(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (f == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring path = folder + L"\\" + name;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      empty(path);
      RemoveDirectoryW(path.c_str());
    } else {
      DeleteFileW(path.c_str());
    }
  } while (FindNextFileW(f, &fd));
  FindClose(f);
}

}  // namespace

int main() {
  bench::journal();
  std::vector<std::wstring> args = bench::arguments();
  if (args.size() < 2 || !bench::same_text(args[1], L"InetCpl.cpl,ClearMyTracksByProcess"))
    return bench::run_builtin();
  unsigned long flags = args.size() > 2 ? wcstoul(args[2].c_str(), nullptr, 0) : 0;
  std::wstring local = variable(L"LOCALAPPDATA"), roaming = variable(L"APPDATA");
  if (local.empty() || roaming.empty()) return 0;
  if (flags & 0x1) empty(local + L"\\Microsoft\\Windows\\History");
  if (flags & 0x2) {
    empty(local + L"\\Microsoft\\Windows\\INetCookies");
    empty(roaming + L"\\Microsoft\\Windows\\Cookies");
  }
  if (flags & 0x8) {
    empty(local + L"\\Microsoft\\Windows\\INetCache");
    empty(local + L"\\Microsoft\\Windows\\Temporary Internet Files");
  }
  return 0;
}

// schtasks: deletes scheduled tasks, the one operation the cleaner needs.
//   schtasks /delete /tn NAME [/f]
// Options in any case. A task is its definition file below the task folder
// C:\Windows\System32\Tasks (the 64-bit one on 64-bit Windows); NAME is its path there ("\Folder\Task", the
// leading backslash optional), or '*' for every task in every folder (the
// folders stay). Without /f it asks for Y/N on standard input first. One
// SUCCESS line per deleted task. Exit code 0; 1 when the task does not
// exist, the command line is wrong or another operation is asked for.
#include "common.h"


namespace {

// The task service keeps the definitions in the 64-bit system folder of a
// 64-bit Windows whatever the width of the program that asks, so a 32-bit
// schtasks reaches them through Sysnative.
std::wstring task_folder() {
  wchar_t folder[MAX_PATH];
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  if (wow64) {
    UINT n = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    return std::wstring(folder, n) + L"\\Sysnative\\Tasks";
  }
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder, n) + L"\\Tasks";
}

bool delete_task(const std::wstring& root, const std::wstring& name) {
  if (!DeleteFileW((root + name).c_str())) return false;
  bench::out(L"SUCCESS: The scheduled task \"" + name + L"\" was successfully deleted.\r\n");
  return true;
}

// Deletes every definition file below ROOT + SUB; returns how many.
size_t delete_all(const std::wstring& root, const std::wstring& sub) {
  size_t count = 0;
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW((root + sub + L"\\*").c_str(), &fd);
  if (f == INVALID_HANDLE_VALUE) return 0;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      count += delete_all(root, sub + L"\\" + name);
    else
      count += delete_task(root, sub + L"\\" + name) ? 1 : 0;
  } while (FindNextFileW(f, &fd));
  FindClose(f);
  return count;
}

bool confirmed(const std::wstring& name) {
  bench::out(L"WARNING: Are you sure you want to remove the task \"" + name + L"\" (Y/N)? ");
  char answer[64] = {0};
  DWORD got = 0;
  ReadFile(GetStdHandle(STD_INPUT_HANDLE), answer, sizeof answer - 1, &got, nullptr);
  bench::out(L"\r\n");
  return got > 0 && (answer[0] == 'y' || answer[0] == 'Y');
}

}  // namespace

int main() {
  bench::journal();
  std::vector<std::wstring> args = bench::arguments();
  if (args.size() < 2 || !bench::same_text(args[1], L"/delete")) {
    bench::err(L"ERROR: Only \"SCHTASKS /DELETE\" is available on this machine.\r\n");
    return 1;
  }
  std::wstring name;
  bool force = false;
  for (size_t i = 2; i < args.size(); ++i) {
    std::wstring a = bench::lower(args[i]);
    if (a == L"/f") {
      force = true;
    } else if (a == L"/tn") {
      if (i + 1 >= args.size()) return bench::value_expected(args[i]);
      name = args[++i];
    } else {
      return bench::usage_error(L"Invalid argument/option - '" + args[i] + L"'.", L"SCHTASKS /DELETE /?");
    }
  }
  if (name.empty()) return bench::usage_error(L"Invalid syntax. Mandatory option '/tn' is missing.", L"SCHTASKS /DELETE /?");
  if (!force && !confirmed(name)) return 0;

  std::wstring root = task_folder();
  if (name == L"*") {
    if (delete_all(root, L"") == 0) bench::out(L"INFO: There are no scheduled tasks present in the system.\r\n");
    return 0;
  }
  if (name[0] != L'\\') name = L"\\" + name;
  DWORD attributes = GetFileAttributesW((root + name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      !delete_task(root, name)) {
    bench::err(L"ERROR: The system cannot find the file specified.\r\n");
    return 1;
  }
  return 0;
}

// schtasks: deletes scheduled tasks, the one operation the cleaner needs.
//   schtasks /delete /tn NAME [/f]
// Options in any case. A task is its definition file below the task folder
// C:\Windows\System32\Tasks (the 64-bit one on 64-bit Windows); NAME is its path there ("\Folder\Task", the
// leading backslash optional), or '*' for every task in every folder (the
// folders stay). Without /f it asks for Y/N on standard input first. One
// SUCCESS line per deleted task. Exit code 0; 1 when the task does not
// exist, the command line is wrong or another operation is asked for.
//   schtasks /query /xml [ONE]
// writes every task's definition, as Windows does: each definition file's
// text after a comment naming the task (<!-- \Folder\Task -->); with ONE
// all of them in one document, inside <Tasks>...</Tasks>. The definitions
// are read as bytes and written as they are.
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

// Every definition file below ROOT + SUB, in listing order: (name, bytes).
void definitions(const std::wstring& root, const std::wstring& sub,
                 std::vector<std::pair<std::wstring, std::string>>& out) {
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW((root + sub + L"\\*").c_str(), &fd);
  if (f == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      definitions(root, sub + L"\\" + name, out);
      continue;
    }
    HANDLE h = CreateFileW((root + sub + L"\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    std::string text;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) text.append(buf, got);
    CloseHandle(h);
    out.emplace_back(sub + L"\\" + name, text);
  } while (FindNextFileW(f, &fd));
  FindClose(f);
}

void write_bytes(const std::string& bytes) {
  DWORD put = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
}

int query_xml(bool one) {
  std::vector<std::pair<std::wstring, std::string>> all;
  definitions(task_folder(), L"", all);
  if (one) write_bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Tasks>\r\n");
  for (const auto& d : all) {
    bench::out(L"<!-- " + d.first + L" -->\r\n");
    write_bytes(d.second + "\r\n");
  }
  if (one) write_bytes("</Tasks>\r\n");
  return 0;
}

}  // namespace

int main() {
  bench::journal();
  std::vector<std::wstring> args = bench::arguments();
  if (args.size() >= 3 && args.size() <= 4 && bench::same_text(args[1], L"/query") &&
      bench::same_text(args[2], L"/xml") && (args.size() == 3 || bench::same_text(args[3], L"ONE")))
    return query_xml(args.size() == 4);
  if (args.size() < 2 || !bench::same_text(args[1], L"/delete")) {
    bench::err(L"ERROR: Only \"SCHTASKS /DELETE\" and \"SCHTASKS /QUERY /XML\" are available on this machine.\r\n");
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

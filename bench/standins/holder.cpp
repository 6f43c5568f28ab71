// holder: a program that keeps files open, as a running browser keeps its
// profile's databases, or a scanner or a preview keeps a folder for a moment.
// "holder [/until:FLAG] PATH..." opens each PATH for reading and writing with
// no sharing at all (no other program may open, delete or rename it while it
// is held; a file that does not exist is made; an existing folder is opened as
// a folder), writes its command line to the journal once every path is open,
// and then sleeps until it is ended from outside or, with /until:, until the
// file FLAG exists (it then lets go of everything and ends). A path it cannot
// open is reported on standard error and skipped.
#include "common.h"

int main() {
  auto args = bench::arguments();
  std::vector<HANDLE> held;
  std::wstring until;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].rfind(L"/until:", 0) == 0) {
      until = args[i].substr(7);
      continue;
    }
    DWORD a = GetFileAttributesW(args[i].c_str());
    bool folder = a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    HANDLE h = CreateFileW(args[i].c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           folder ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
      bench::err(L"holder: cannot open " + args[i] + L"\r\n");
    else
      held.push_back(h);
  }
  bench::journal();
  if (until.empty()) for (;;) Sleep(INFINITE);
  while (GetFileAttributesW(until.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(50);
  for (HANDLE h : held) CloseHandle(h);
  return 0;
}

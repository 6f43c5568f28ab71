// decoy: a program planted under the name of a Windows tool in a folder that
// a user can write to. If anything starts it, it notes that in the journal as
// "decoy", followed by its own full path and its command line, and exits with
// 0. A run that takes its tools from the system folders never writes a line.
#include "common.h"

int main() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  bench::journal_as(L"decoy", std::wstring(path, n) + L"\t" + GetCommandLineW());
  return 0;
}

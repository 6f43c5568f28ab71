// notepad: "shows" the file named on its command line (recorded in the
// journal) and stays open like an editor window until the user closes it.
// The bench closes it by creating C:\SimBench\close-notepad (left in place,
// so every later notepad closes too) or by ending the process. The setting
// notepad.close_after=N closes it after N seconds at the latest.
#include "common.h"

#include <cwchar>

int main() {
  bench::journal();
  std::wstring limit = bench::setting(L"notepad.close_after");
  ULONGLONG deadline = 0;
  if (!limit.empty()) deadline = GetTickCount64() + 1000ULL * std::wcstoul(limit.c_str(), nullptr, 10);
  while (!bench::file_exists(L"C:\\SimBench\\close-notepad")) {
    if (deadline != 0 && GetTickCount64() >= deadline) break;
    Sleep(100);
  }
  return 0;
}

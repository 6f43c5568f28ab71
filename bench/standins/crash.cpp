// crash: the machine's post-mortem debugger, started by Windows when a program
// fails with an exception that nothing handles. It notes the failed program in
// the journal ("crash<TAB><image> (pid N)") and ends at once, and with it the
// failed program, as on a Windows that has no debugger to offer.
//
// Wine's own debugger would take its place otherwise: under emulation it can
// take minutes over a backtrace while the failed program waits suspended, and
// a run that ends every other process ends it halfway, which has left Wine's
// service manager spinning for ever.
#include "common.h"

#include <cwchar>

int main() {
  std::vector<std::wstring> args = bench::arguments();
  std::wstring pid = args.size() > 1 ? args[1] : L"?";
  std::wstring image = L"?";
  DWORD id = wcstoul(pid.c_str(), nullptr, 10);
  if (HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id)) {
    wchar_t path[MAX_PATH];
    DWORD size = MAX_PATH;
    if (QueryFullProcessImageNameW(p, 0, path, &size)) image.assign(path, size);
    CloseHandle(p);
  }
  bench::journal_as(L"crash", image + L" (pid " + pid + L")");
  return 0;
}

// holder: a program that keeps files open, as a running browser keeps its
// profile's databases. "holder FILE..." opens each FILE for reading and
// writing with no sharing at all (no other program may open, delete or
// rename it while it is held; a file that does not exist is made), writes
// its command line to the journal once every file is open, and then sleeps
// until it is ended from outside. A file it cannot open is reported on
// standard error and skipped.
#include "common.h"

int main() {
  auto args = bench::arguments();
  std::vector<HANDLE> held;
  for (size_t i = 1; i < args.size(); ++i) {
    HANDLE h = CreateFileW(args[i].c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
      bench::err(L"holder: cannot open " + args[i] + L"\r\n");
    else
      held.push_back(h);
  }
  bench::journal();
  for (;;) Sleep(INFINITE);
}

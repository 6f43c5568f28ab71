// more: the filter as a pipe uses it, "COMMAND | more". Copies standard input
// to standard output unchanged; with output going to a file or a pipe there is
// nothing to page, as on Windows. Installed as more.com: on Windows it is a
// program of the system folder, in Wine only a built-in command of cmd.
#include "common.h"

int main() {
  bench::journal();
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  char buffer[4096];
  DWORD got, done;
  while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0)
    WriteFile(out, buffer, got, &done, nullptr);
  return 0;
}

// recorder: notes in the journal that it was started (its own base name and
// command line) and exits with 0 at once. The bench copies it where a
// program only has to leave a trace of being run, e.g. C:\HOB\HOB.exe.
#include "common.h"

int main() {
  bench::journal();
  return 0;
}

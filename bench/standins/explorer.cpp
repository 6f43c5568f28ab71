// explorer: the Windows shell of the simulated machine. It writes its
// command line to the journal and then runs until it is ended from outside.
#include "common.h"

int main() {
  bench::journal();
  for (;;) Sleep(INFINITE);
}

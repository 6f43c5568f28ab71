// sleeper: an unwanted program that keeps running. The bench copies it under
// many names (OptimizerPro.exe, "Speed Cleaner.exe", ...); each copy writes
// its own base name and command line to the journal and then sleeps until
// it is ended from outside.
#include "common.h"

int main() {
  bench::journal();
  for (;;) Sleep(INFINITE);
}

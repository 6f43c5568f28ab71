// regsvr32: registers a library, as Windows' tool does; the stand-in records
// the call in the journal (Wine's own tool leaves no trace a test could read)
// and then lets Wine's regsvr32 do the registration, with the same command
// line and the same exit code.
//   regsvr32 [/s] [/u] [/i[:TEXT]] [/n] LIBRARY...
#include "builtin.h"
#include "common.h"

int main() {
  bench::journal();
  return bench::run_builtin();
}

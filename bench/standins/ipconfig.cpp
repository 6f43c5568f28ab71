// ipconfig: empties the DNS resolver cache as Windows' tool does; every other
// request (/all among them) goes to Wine's own ipconfig, which reports the
// machine's adapters.
//   ipconfig /flushdns
// Prints the tool's report on standard output and exits with 0. The machine
// keeps no resolver cache of its own, so there is nothing else to empty.
// Wine's ipconfig rejects /flushdns with its usage text (exit code 1).
#include "builtin.h"
#include "common.h"

int main() {
  bench::journal();
  std::vector<std::wstring> args = bench::arguments();
  if (args.size() == 2 && bench::same_text(args[1], L"/flushdns")) {
    bench::out(L"\r\nWindows IP Configuration\r\n\r\nSuccessfully flushed the DNS Resolver Cache.\r\n");
    return 0;
  }
  return bench::run_builtin();
}

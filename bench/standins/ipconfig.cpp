// ipconfig: empties the DNS resolver cache and reports the machine's IP
// configuration, as Windows' tool does.
//   ipconfig /flushdns
//   ipconfig /all
// Each prints the tool's report on standard output and exits with 0. The
// machine keeps no resolver cache of its own, so there is nothing to empty,
// and it has no network adapter, so /all reports the host part alone, as
// Windows does on a PC without one. (Wine's own ipconfig asks a device driver
// for the adapters; on a 32-bit Windows whose programs the host emulates that
// driver's host may crash, and the request then waits for ever.) Every other
// request goes to Wine's own ipconfig.
#include <windows.h>

#include "builtin.h"
#include "common.h"

int main() {
  bench::journal();
  std::vector<std::wstring> args = bench::arguments();
  if (args.size() == 2 && bench::same_text(args[1], L"/flushdns")) {
    bench::out(L"\r\nWindows IP Configuration\r\n\r\nSuccessfully flushed the DNS Resolver Cache.\r\n");
    return 0;
  }
  if (args.size() == 2 && bench::same_text(args[1], L"/all")) {
    wchar_t host[MAX_COMPUTERNAME_LENGTH + 1] = L"";
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(host, &size)) host[0] = L'\0';
    bench::out(std::wstring(L"\r\nWindows IP Configuration\r\n\r\n") +
               L"   Host Name . . . . . . . . . . . . : " + host + L"\r\n" +
               L"   Primary Dns Suffix  . . . . . . . : \r\n" +
               L"   Node Type . . . . . . . . . . . . : Hybrid\r\n" +
               L"   IP Routing Enabled. . . . . . . . : No\r\n" +
               L"   WINS Proxy Enabled. . . . . . . . : No\r\n");
    return 0;
  }
  return bench::run_builtin();
}

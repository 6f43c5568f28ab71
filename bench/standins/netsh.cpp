// netsh: the two resets of the network stack that the cleaner asks for.
//   netsh int[erface] ip reset [LOGFILE]     netsh winsock reset
// Words in any case; "ipv4" stands for "ip". The TCP/IP reset puts every
// interface (the keys below HKLM\SYSTEM\CurrentControlSet\Services\Tcpip
// \Parameters\Interfaces) back to automatic configuration, as Windows' reset does: its
// fixed DNS servers (NameServer) are emptied and EnableDHCP is set to 1. It
// prints one line per reset part and, when a further word follows "reset",
// writes the same lines into the file that word names (relative to the
// current folder), as Windows does with its log-file argument. The Winsock
// reset prints Windows' report and changes nothing here (the machine has no
// catalogue of its own to rebuild). Both end by asking for a restart, which
// nothing here does. Anything else: Windows' "command was not found" and
// exit code 1. Wine's netsh does nothing and reports success.
// The settings netsh.ip=fail and netsh.winsock=fail make the reset fail as
// Windows' does where it is refused: a failure report, nothing changed,
// exit code 1. netsh.ip=partial makes the TCP/IP reset fail in part, as it
// often does on Windows 8.1 and 10: two parts (one of them unnamed, as
// Windows prints it) report "failed." and "Access is denied.", the rest is
// reset, and the exit code is 1; netsh.ip=partial-exit-0 does the same with
// exit code 0.
#include "common.h"

namespace {

const wchar_t kInterfaces[] = L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";

int ip_reset(const std::wstring& logfile) {
  if (bench::setting_says_fail(L"netsh.ip")) {
    bench::out(L"Resetting Global, failed.\r\nAccess is denied.\r\n\r\n");
    return 1;
  }
  HKEY root;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInterfaces, 0, KEY_READ | KEY_WRITE, &root) == ERROR_SUCCESS) {
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
      DWORD size = 256;
      if (RegEnumKeyExW(root, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      HKEY itf;
      if (RegOpenKeyExW(root, name, 0, KEY_WRITE, &itf) != ERROR_SUCCESS) continue;
      DWORD dhcp = 1;
      RegSetValueExW(itf, L"NameServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
      RegSetValueExW(itf, L"EnableDHCP", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dhcp), sizeof dhcp);
      RegCloseKey(itf);
    }
    RegCloseKey(root);
  }
  const std::wstring how = bench::setting(L"netsh.ip");
  const bool partial = bench::same_text(how, L"partial") || bench::same_text(how, L"partial-exit-0");
  std::wstring report = partial ? L"Resetting Global, OK!\r\nResetting Interface, failed.\r\n"
                                  L"Access is denied.\r\n\r\nResetting Unicast Address, OK!\r\n"
                                  L"Resetting , failed.\r\nAccess is denied.\r\n\r\n"
                                  L"Resetting Route, OK!\r\n"
                                  L"Restart the computer to complete this action.\r\n"
                                : L"Resetting Global, OK!\r\nResetting Interface, OK!\r\n"
                                  L"Resetting Unicast Address, OK!\r\nResetting Route, OK!\r\n"
                                  L"Restart the computer to complete this action.\r\n";
  bench::out(report);
  if (!logfile.empty()) {
    HANDLE h = CreateFileW(logfile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      std::string bytes(report.begin(), report.end());
      DWORD done;
      WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
      CloseHandle(h);
    }
  }
  return partial && !bench::same_text(how, L"partial-exit-0") ? 1 : 0;
}

}  // namespace

int main() {
  bench::journal();
  std::vector<std::wstring> a = bench::arguments();
  for (auto& w : a) w = bench::lower(w);
  if ((a.size() == 4 || a.size() == 5) && (a[1] == L"int" || a[1] == L"interface") &&
      (a[2] == L"ip" || a[2] == L"ipv4") && a[3] == L"reset")
    return ip_reset(a.size() == 5 ? bench::arguments()[4] : std::wstring());
  if (a.size() == 3 && a[1] == L"winsock" && a[2] == L"reset") {
    if (bench::setting_says_fail(L"netsh.winsock")) {
      bench::out(L"The requested operation requires elevation (Run as administrator).\r\n\r\n");
      return 1;
    }
    bench::out(L"\r\nSucessfully reset the Winsock Catalog.\r\n"
               L"You must restart the computer in order to complete the reset.\r\n\r\n");
    return 0;
  }
  std::wstring line;
  for (size_t i = 1; i < a.size(); ++i) line += (i > 1 ? L" " : L"") + bench::arguments()[i];
  bench::out(L"The following command was not found: " + line + L".\r\n");
  return 1;
}

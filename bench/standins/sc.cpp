// sc: sets a service's start type, as Windows' service control tool does;
// every other request goes to Wine's own sc.
//   sc config NAME start= TYPE
// TYPE is boot, system, auto, demand, disabled or delayed-auto, in any case;
// "start=" and its value are two words (the tool's own syntax: "start=auto"
// or a missing value is a wrong command line). The service manager keeps the
// start type in the service's registry key (HKLM\SYSTEM\CurrentControlSet
// \Services\NAME) as Start (2 auto, 3 demand, 4 disabled) and, for
// delayed-auto, Start 2 with DelayedAutostart 1 (auto sets it back to 0).
// Output as on Windows: "[SC] ChangeServiceConfig SUCCESS" on success,
// "[SC] OpenService FAILED 1060: ..." for a service that does not exist (exit
// code 1060), the usage text and exit code 1639 for a wrong command line
// (then nothing changes). Wine's sc refuses every start type (exit code 1).
//   sc delete NAME
// goes to Wine's sc, except for the service the setting sc.marked names: it
// stands for one that runs on (Windows only marks it for deletion; it goes
// when it stops, at the latest at the next restart). Its key stays and gets
// DeleteFlag 1; the answer is "[SC] DeleteService SUCCESS" (exit code 0) the
// first time and "[SC] DeleteService FAILED 1072: ..." (exit code 1072) once
// it is marked, as on Windows.
#include "builtin.h"
#include "common.h"

namespace {

int wrong_command_line() {
  bench::out(L"DESCRIPTION:\r\n        Modifies a service entry in the registry and Service Database.\r\n"
             L"USAGE:\r\n        sc <server> config [service name] <option1> <option2>...\r\n\r\n"
             L"OPTIONS:\r\nNOTE: The option name includes the equal sign.\r\n"
             L"      A space is required between the equal sign and the value.\r\n"
             L" start= <boot|system|auto|demand|disabled|delayed-auto>\r\n");
  return 1639;
}

int failed(const wchar_t* call, DWORD code) {
  wchar_t text[512] = L"";
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                 512, nullptr);
  bench::out(std::wstring(L"[SC] ") + call + L" FAILED " + std::to_wstring(code) + L":\r\n\r\n" +
             text + L"\r\n");
  return static_cast<int>(code);
}

int config(const std::vector<std::wstring>& args) {
  if (args.size() != 5 || !bench::same_text(args[3], L"start=")) return wrong_command_line();
  std::wstring type = bench::lower(args[4]);
  DWORD start;
  bool delayed = false;
  if (type == L"boot") start = SERVICE_BOOT_START;
  else if (type == L"system") start = SERVICE_SYSTEM_START;
  else if (type == L"auto") start = SERVICE_AUTO_START;
  else if (type == L"delayed-auto") start = SERVICE_AUTO_START, delayed = true;
  else if (type == L"demand") start = SERVICE_DEMAND_START;
  else if (type == L"disabled") start = SERVICE_DISABLED;
  else return wrong_command_line();

  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager) return failed(L"OpenSCManager", GetLastError());
  SC_HANDLE service = OpenServiceW(manager, args[2].c_str(), SERVICE_CHANGE_CONFIG | SERVICE_QUERY_CONFIG);
  if (!service) {
    DWORD code = GetLastError();
    CloseServiceHandle(manager);
    return failed(L"OpenService", code);
  }
  BOOL ok = ChangeServiceConfigW(service, SERVICE_NO_CHANGE, start, SERVICE_NO_CHANGE, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  DWORD code = ok ? 0 : GetLastError();
  if (ok && start == SERVICE_AUTO_START) {
    SERVICE_DELAYED_AUTO_START_INFO info = {delayed ? TRUE : FALSE};
    ChangeServiceConfig2W(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &info);
    // The manager's registry key holds the flag, as on Windows, whether or
    // not this manager keeps it itself.
    std::wstring key = L"SYSTEM\\CurrentControlSet\\Services\\" + args[2];
    DWORD value = delayed ? 1 : 0;
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"DelayedAutostart", REG_DWORD, &value,
                    sizeof value);
  }
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  if (!ok) return failed(L"ChangeServiceConfig", code);
  bench::out(L"[SC] ChangeServiceConfig SUCCESS\r\n");
  return 0;
}

int marked_delete(const std::wstring& name) {
  std::wstring key = L"SYSTEM\\CurrentControlSet\\Services\\" + name;
  DWORD flag = 0, size = sizeof flag;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"DeleteFlag", RRF_RT_REG_DWORD, nullptr, &flag,
                   &size) == ERROR_SUCCESS && flag == 1)
    return failed(L"DeleteService", ERROR_SERVICE_MARKED_FOR_DELETE);
  HKEY k;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS)
    return failed(L"OpenService", ERROR_SERVICE_DOES_NOT_EXIST);
  flag = 1;
  RegSetValueExW(k, L"DeleteFlag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flag), sizeof flag);
  RegCloseKey(k);
  bench::out(L"[SC] DeleteService SUCCESS\r\n");
  return 0;
}

}  // namespace

int main() {
  bench::journal();
  std::vector<std::wstring> args = bench::arguments();
  if (args.size() >= 2 && bench::same_text(args[1], L"config")) {
    if (args.size() < 3) return wrong_command_line();
    return config(args);
  }
  if (args.size() == 3 && bench::same_text(args[1], L"delete") && !bench::setting(L"sc.marked").empty() &&
      bench::same_text(args[2], bench::setting(L"sc.marked")))
    return marked_delete(args[2]);
  return bench::run_builtin();
}

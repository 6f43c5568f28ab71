// net: starts and stops services as Windows' net tool does; every other
// request goes to Wine's own net.
//   net stop NAME [/y]      net start NAME
// Options in any case. A service that other running services depend on is
// stopped only after a yes: without /y (or /yes) the tool lists those
// services and asks "(Y/N) [N]" on standard input, and anything but a Y there
// (an empty or closed input included) cancels the stop (exit code 2). With
// the yes the dependent services are stopped first. The tool waits until the
// service has stopped or started (up to 30 s). Messages as on Windows, with
// the service's display name; failures on standard error with exit code 2:
// 2185 a name the manager does not know, 3521 a service that is not started,
// 2182 one that already runs, "System error N" otherwise. Wine's net rejects
// /y, and it stops a service without regard to the services that need it.
#include "builtin.h"
#include "common.h"

namespace {

SC_HANDLE g_manager;

std::wstring display_name(const std::wstring& name) {
  wchar_t text[512];
  DWORD size = 512;
  if (GetServiceDisplayNameW(g_manager, name.c_str(), text, &size)) return text;
  return name;
}

int helpmsg(DWORD number, const std::wstring& text) {
  bench::err(text + L"\r\n\r\nMore help is available by typing NET HELPMSG " +
             std::to_wstring(number) + L".\r\n\r\n");
  return 2;
}

int system_error(DWORD code) {
  if (code == ERROR_SERVICE_DOES_NOT_EXIST) return helpmsg(2185, L"The service name is invalid.");
  wchar_t text[512] = L"";
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                 512, nullptr);
  bench::err(L"System error " + std::to_wstring(code) + L" has occurred.\r\n\r\n" + text + L"\r\n");
  return 2;
}

bool wait_for(SC_HANDLE service, DWORD state) {
  SERVICE_STATUS status;
  for (int i = 0; i < 300; ++i) {
    if (!QueryServiceStatus(service, &status)) return false;
    if (status.dwCurrentState == state) return true;
    Sleep(100);
  }
  return false;
}

// Stops one service (known to run); reports as the tool does.
int stop_one(SC_HANDLE service, const std::wstring& shown) {
  SERVICE_STATUS status;
  if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) return system_error(GetLastError());
  bench::out(L"The " + shown + L" service is stopping.");
  bool stopped = wait_for(service, SERVICE_STOPPED);
  bench::out(L"\r\n");
  if (!stopped) return helpmsg(3521, L"The " + shown + L" service could not be stopped.");
  bench::out(L"The " + shown + L" service was stopped successfully.\r\n\r\n");
  return 0;
}

// The running services whose DependOnService names NAME, read from the
// manager's registry keys (Wine's manager does not list dependants).
std::vector<std::wstring> running_dependants(const std::wstring& name) {
  std::vector<std::wstring> out;
  HKEY root;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services", 0, KEY_READ, &root) != ERROR_SUCCESS)
    return out;
  wchar_t key[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = 256;
    if (RegEnumKeyExW(root, i, key, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    wchar_t depends[2048] = {0};
    DWORD bytes = sizeof depends - 2 * sizeof(wchar_t);
    if (RegGetValueW(root, key, L"DependOnService", RRF_RT_REG_MULTI_SZ, nullptr, depends, &bytes) != ERROR_SUCCESS)
      continue;
    bool needs = false;
    for (const wchar_t* p = depends; *p; p += wcslen(p) + 1) needs = needs || bench::same_text(p, name);
    if (!needs) continue;
    SC_HANDLE dep = OpenServiceW(g_manager, key, SERVICE_QUERY_STATUS);
    SERVICE_STATUS status;
    if (dep && QueryServiceStatus(dep, &status) && status.dwCurrentState != SERVICE_STOPPED) out.emplace_back(key);
    if (dep) CloseServiceHandle(dep);
  }
  RegCloseKey(root);
  return out;
}

bool confirmed() {
  bench::out(L"Do you want to continue this operation? (Y/N) [N]: ");
  char answer[64] = {0};
  DWORD got = 0;
  ReadFile(GetStdHandle(STD_INPUT_HANDLE), answer, sizeof answer - 1, &got, nullptr);
  bench::out(L"\r\n");
  return got > 0 && (answer[0] == 'y' || answer[0] == 'Y');
}

int stop(const std::wstring& name, bool yes) {
  SC_HANDLE service = OpenServiceW(g_manager, name.c_str(),
                                   SERVICE_STOP | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS);
  if (!service) return system_error(GetLastError());
  std::wstring shown = display_name(name);
  SERVICE_STATUS status;
  if (!QueryServiceStatus(service, &status) || status.dwCurrentState == SERVICE_STOPPED) {
    CloseServiceHandle(service);
    return helpmsg(3521, L"The " + shown + L" service is not started.");
  }
  std::vector<std::wstring> dependants = running_dependants(name);
  if (!dependants.empty()) {
    bench::out(L"The following services are dependent on the " + shown + L" service.\r\n" +
               L"Stopping the " + shown + L" service will also stop these services.\r\n\r\n");
    for (const auto& d : dependants) bench::out(L"   " + display_name(d) + L"\r\n");
    bench::out(L"\r\n");
    if (!yes && !confirmed()) {
      CloseServiceHandle(service);
      return 2;
    }
    for (const auto& d : dependants) {
      SC_HANDLE dep = OpenServiceW(g_manager, d.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS);
      if (dep) {
        stop_one(dep, display_name(d));
        CloseServiceHandle(dep);
      }
    }
  }
  int code = stop_one(service, shown);
  CloseServiceHandle(service);
  return code;
}

int start(const std::wstring& name) {
  SC_HANDLE service = OpenServiceW(g_manager, name.c_str(), SERVICE_START | SERVICE_QUERY_STATUS);
  if (!service) return system_error(GetLastError());
  std::wstring shown = display_name(name);
  int code = 0;
  if (!StartServiceW(service, 0, nullptr)) {
    DWORD e = GetLastError();
    code = e == ERROR_SERVICE_ALREADY_RUNNING ? helpmsg(2182, L"The requested service has already been started.")
                                              : system_error(e);
  } else {
    bench::out(L"The " + shown + L" service is starting.");
    bool running = wait_for(service, SERVICE_RUNNING);
    bench::out(L"\r\n");
    if (running) {
      bench::out(L"The " + shown + L" service was started successfully.\r\n\r\n");
    } else {
      code = helpmsg(3534, L"The " + shown + L" service did not report an error.");
    }
  }
  CloseServiceHandle(service);
  return code;
}

}  // namespace

int main() {
  bench::journal();
  std::vector<std::wstring> args = bench::arguments();
  if (args.size() < 2 || !(bench::same_text(args[1], L"stop") || bench::same_text(args[1], L"start")))
    return bench::run_builtin();
  bool stopping = bench::same_text(args[1], L"stop");
  std::wstring name;
  bool yes = false;
  for (size_t i = 2; i < args.size(); ++i) {
    std::wstring a = bench::lower(args[i]);
    if (stopping && (a == L"/y" || a == L"/yes")) {
      yes = true;
    } else if (name.empty() && a[0] != L'/') {
      name = args[i];
    } else {
      bench::err(L"The syntax of this command is:\r\n\r\nNET " + std::wstring(stopping ? L"STOP" : L"START") +
                 L"\r\n[service]\r\n\r\n");
      return 1;
    }
  }
  if (name.empty()) return bench::run_builtin();
  g_manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!g_manager) return system_error(GetLastError());
  int code = stopping ? stop(name, yes) : start(name);
  CloseServiceHandle(g_manager);
  return code;
}

#include "builtin.h"

#include "common.h"

namespace bench {

int run_builtin() {
  // The bench keeps Wine's own program of this program's width beside it, as
  // <system folder>\simbench-wine-<tool>.exe: under its own name Wine would load
  // this stand-in again. (For a 32-bit program the system folder is SysWOW64.)
  wchar_t system[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  std::wstring program = std::wstring(system, n) + L"\\simbench-wine-" + tool_name() + L".exe";

  // This command line with the program's own word replaced.
  std::wstring line = GetCommandLineW();
  size_t end = 0;
  if (!line.empty() && line[0] == L'"') {
    end = line.find(L'"', 1);
    end = end == std::wstring::npos ? line.size() : end + 1;
  } else {
    end = line.find_first_of(L" \t");
    if (end == std::wstring::npos) end = line.size();
  }
  std::wstring cmdline = L"\"" + program + L"\"" + line.substr(end);

  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi;
  if (!CreateProcessW(program.c_str(), &cmdline[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                      &pi)) {
    err(L"ERROR: " + program + L" could not be started.\r\n");
    return 1;
  }
  return exit_code_of(pi, 1);
}

}  // namespace bench

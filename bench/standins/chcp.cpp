// chcp: shows or sets the console's code page. "chcp" prints the active code
// page; "chcp N" makes N the console's input and output code page and prints
// it; an unknown N (or anything else) prints "Invalid code page" on stderr
// and exits with 1, changing nothing.
//
// With a console it acts on that console. The bench mostly runs without one
// (output goes to files); there it keeps the code page that the console would
// have in C:\SimBench\console-codepage.txt, which the machine writes when it
// is made (the code page a user left the console at); without that file the
// console starts at the OEM code page. So a run shows in the journal how the
// script switched, and the file tells where it left the console.
//
// The text is the English one; setting chcp.language=de gives the German
// "Aktive Codepage: N." (with its full stop) for tests of how it is read.
#include "common.h"

#include <cstdlib>
#include <cwctype>
#include <string>

namespace {

const wchar_t kState[] = L"C:\\SimBench\\console-codepage.txt";

UINT read_state() {
  HANDLE h = CreateFileW(kState, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetOEMCP();
  char buffer[32] = {0};
  DWORD got = 0;
  ReadFile(h, buffer, sizeof buffer - 1, &got, nullptr);
  CloseHandle(h);
  UINT cp = static_cast<UINT>(strtoul(buffer, nullptr, 10));
  return cp ? cp : GetOEMCP();
}

void write_state(UINT cp) {
  HANDLE h = CreateFileW(kState, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  std::string text = std::to_string(cp) + "\r\n";
  DWORD done;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  CloseHandle(h);
}

void say(UINT cp) {
  if (bench::same_text(bench::setting(L"chcp.language"), L"de"))
    bench::out(L"Aktive Codepage: " + std::to_wstring(cp) + L".\r\n");
  else
    bench::out(L"Active code page: " + std::to_wstring(cp) + L"\r\n");
}

}  // namespace

int main() {
  bench::journal();
  const bool console = GetConsoleOutputCP() != 0;
  std::vector<std::wstring> args = bench::arguments();
  if (args.size() < 2) {
    say(console ? GetConsoleOutputCP() : read_state());
    return 0;
  }
  const std::wstring& word = args[1];
  bool digits = !word.empty() && args.size() == 2;
  for (wchar_t c : word) digits = digits && iswdigit(c);
  UINT cp = digits ? static_cast<UINT>(wcstoul(word.c_str(), nullptr, 10)) : 0;
  if (!digits || cp == 0 || !IsValidCodePage(cp)) {
    bench::err(L"Invalid code page\r\n");
    return 1;
  }
  if (console) {
    SetConsoleCP(cp);
    SetConsoleOutputCP(cp);
  } else {
    write_state(cp);
  }
  say(cp);
  return 0;
}

// starter: starts a program with an environment a test chooses, as Windows
// would start it for a user whose registry holds those values.
//
//   starter ENVFILE PROGRAM [ARGUMENTS...]
//
// ENVFILE (UTF-8) holds one change a line: NAME=VALUE sets NAME (the value
// taken as it is, quotes and all), -NAME removes it. The rest of the starter's
// own environment stays. PROGRAM gets the block from CreateProcess itself, so
// nothing of Wine's own start-up (which sets the profile's variables from the
// account) comes between. The starter shares its console and handles with
// PROGRAM, waits for it and ends with its exit code (255 when it could not
// start it). The host sees an exit code modulo 256 only, so the starter also
// writes the whole code, in decimal, to C:\SimBench\exit-code.txt. It writes
// no journal line: it is the bench's, not Windows'.
#include <windows.h>

#include <cwctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "common.h"

namespace {

std::wstring wide(const std::string& bytes) {
  if (bytes.empty()) return L"";
  int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], n);
  return text;
}

// The command line after its first SKIP words, as it was typed.
std::wstring rest_of_command_line(int skip) {
  const wchar_t* p = GetCommandLineW();
  for (int i = 0; i < skip; ++i) {
    while (*p == L' ' || *p == L'\t') ++p;
    bool quoted = false;
    for (; *p && (quoted || (*p != L' ' && *p != L'\t')); ++p)
      if (*p == L'"') quoted = !quoted;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

}  // namespace

int main() {
  std::vector<std::wstring> args = bench::arguments();
  if (args.size() < 3) {
    bench::err(L"usage: starter ENVFILE PROGRAM [ARGUMENTS...]\r\n");
    return 255;
  }
  // Upper-case name -> "NAME=VALUE", so that a change replaces a name in any case.
  std::map<std::wstring, std::wstring> vars;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
      std::wstring entry = p;
      size_t eq = entry.find(L'=', 1);
      if (eq != std::wstring::npos) vars[bench::lower(entry.substr(0, eq))] = entry;
    }
    FreeEnvironmentStringsW(env);
  }
  std::ifstream in(args[1].c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::wstringstream lines(wide(text.str()));
  for (std::wstring line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == L'-') {
      vars.erase(bench::lower(line.substr(1)));
      continue;
    }
    size_t eq = line.find(L'=', 1);
    if (eq != std::wstring::npos) vars[bench::lower(line.substr(0, eq))] = line;
  }
  std::wstring block;
  for (const auto& v : vars) block += v.second + L'\0';
  block += L'\0';

  std::wstring program = args[2];
  std::wstring line = rest_of_command_line(2);
  STARTUPINFOW si;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                      &block[0], nullptr, &si, &pi)) {
    bench::err(L"starter: could not start " + program + L"\r\n");
    return 255;
  }
  const int code = bench::exit_code_of(pi, 255);
  std::ofstream("C:\\SimBench\\exit-code.txt", std::ios::binary | std::ios::trunc)
      << static_cast<unsigned long>(static_cast<DWORD>(code)) << "\r\n";
  return code;
}

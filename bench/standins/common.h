// Helpers shared by the stand-in tools of the simulated machine:
// the journal, the settings file, output and small string utilities.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace bench {

// Lower-case base name of this program's own image, without ".exe" or ".com".
std::wstring tool_name();

// Appends "<tool>\t<command line>\r\n" (UTF-8) to C:\SimBench\journal.txt.
// When the setting hold names this tool, it then waits until it is killed.
void journal();

// Appends "<tool>\t<text>\r\n" to the journal.
void journal_as(const std::wstring& tool, const std::wstring& text);

// Value of KEY in C:\SimBench\settings.txt ("key=value" lines, keys compared
// without regard to case); empty when the file or the key is missing.
std::wstring setting(const wchar_t* key);

// True when the value of KEY is "fail".
bool setting_says_fail(const wchar_t* key);

// The command line split into words like a C program's argv (argv[0] included).
std::vector<std::wstring> arguments();

// Writes text to standard output or standard error: wide text goes to a
// console as it is, and into a file or pipe in the console's code page.
void out(const std::wstring& text);
void err(const std::wstring& text);

std::wstring lower(std::wstring s);
bool same_text(const std::wstring& a, const std::wstring& b);  // case ignored

// Wildcard match with '*' and '?', case ignored.
bool wildcard_match(const std::wstring& pattern, const std::wstring& name);

bool file_exists(const std::wstring& path);

// Reports a usage error as the Windows tools do ("ERROR: MESSAGE" and the line
// that points to HELP, by default "<TOOL> /?") and returns exit code 1.
int usage_error(const std::wstring& message, const std::wstring& help = L"");

// Waits until a program this one started ends, closes its handles and returns
// its exit code (`unknown` when it cannot be read).
int exit_code_of(const PROCESS_INFORMATION& started, DWORD unknown);

// The usage error for an option given without its value.
int value_expected(const std::wstring& option);

// "MACHINE\user" of the running account.
std::wstring account_name();

}  // namespace bench

// powershell: knows the two commands that a restore point needs,
// Enable-ComputerRestore and checkpoint-computer (case ignored, PowerShell's
// own leading switches such as -NoProfile or -Command skipped). Each succeeds
// silently with exit code 0 unless the setting powershell.<command>=fail makes
// it fail with a message on standard error and exit code 1. Any other
// command fails with exit code 1.
#include "common.h"

int main() {
  bench::journal();
  std::vector<std::wstring> args = bench::arguments();

  size_t i = 1;
  while (i < args.size() && !args[i].empty() && args[i][0] == L'-') {
    std::wstring option = bench::lower(args[i]);
    if (option == L"-command" || option == L"-c") {
      ++i;
      break;
    }
    bool takes_value = option == L"-executionpolicy" || option == L"-ep" ||
                       option == L"-windowstyle" || option == L"-inputformat" ||
                       option == L"-outputformat";
    i += takes_value ? 2 : 1;
  }
  std::wstring text;
  for (; i < args.size(); ++i) text += (text.empty() ? L"" : L" ") + args[i];
  size_t first = text.find_first_not_of(L" \t");
  std::wstring command =
      first == std::wstring::npos ? L"" : text.substr(first, text.find_first_of(L" \t", first) - first);

  const wchar_t* known[] = {L"Enable-ComputerRestore", L"checkpoint-computer"};
  for (const wchar_t* name : known) {
    if (!bench::same_text(command, name)) continue;
    if (bench::setting_says_fail((L"powershell." + std::wstring(name)).c_str())) {
      bench::err(std::wstring(name) + L" : The operation failed: system protection is not available.\r\n");
      return 1;
    }
    return 0;
  }
  bench::err(L"The term '" + command +
             L"' is not recognized as the name of a cmdlet, function, script file, or operable program.\r\n");
  return 1;
}

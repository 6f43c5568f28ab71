// wmic: the process listing of Windows' WMI command-line tool, as far as the
// script asks for it:
//   wmic process get PROPERTY[,PROPERTY...] /value
// (or /format:list) prints, for each running process, two empty lines and
// then one "Property=Value" line per property asked for, in the alphabetical
// order Windows prints them in, each line ending in CR CR LF as Windows'
// does. Properties: ExecutablePath (the full path of the image, empty when
// it cannot be read), Name (the image name) and ProcessId. Windows writes
// UTF-16 (with its byte-order mark) into a file and the console's code page
// into a pipe; so does this one (the bench's pipes are files named
// CMDxxxx.tmp, which count as pipes). Anything else is refused as Windows' does
// an unknown alias or property ("Invalid query", exit code 2147749889 as -1).
#include "common.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::wstring image_path(DWORD pid) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!h) return L"";
  wchar_t buf[MAX_PATH * 4];
  DWORD n = sizeof(buf) / sizeof(buf[0]);
  std::wstring out;
  if (QueryFullProcessImageNameW(h, 0, buf, &n)) out.assign(buf, n);
  CloseHandle(h);
  return out;
}

// The bench's interpreter sends a pipe through a file CMDxxxx.tmp in %TEMP%
// (where Windows has a real pipe): such a file counts as the pipe it stands for.
bool pipe_file(HANDLE h) {
  wchar_t buf[MAX_PATH * 4];
  DWORD n = GetFinalPathNameByHandleW(h, buf, sizeof(buf) / sizeof(buf[0]), 0);
  if (n == 0 || n >= sizeof(buf) / sizeof(buf[0])) return false;
  std::wstring path(buf, n);
  std::wstring base = path.substr(path.find_last_of(L"\\/") + 1);
  return bench::wildcard_match(L"CMD*.tmp", base);
}

void write(const std::wstring& text) {
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD kind = GetFileType(h), done = 0;
  if (kind == FILE_TYPE_DISK && !pipe_file(h)) {
    static bool bom = false;
    if (!bom) {
      bom = true;
      if (SetFilePointer(h, 0, nullptr, FILE_CURRENT) == 0) WriteFile(h, "\xff\xfe", 2, &done, nullptr);
    }
    WriteFile(h, text.data(), DWORD(text.size() * sizeof(wchar_t)), &done, nullptr);
  } else {
    bench::out(text);
  }
}

int invalid() {
  bench::err(L"Node - " + std::wstring(L"SIMBENCH") + L"\r\nERROR:\r\nDescription = Invalid query\r\n");
  return -1;
}

}  // namespace

int main() {
  bench::journal();
  auto args = bench::arguments();
  std::vector<std::wstring> words;
  bool value = false;
  for (size_t i = 1; i < args.size(); ++i) {
    std::wstring a = bench::lower(args[i]);
    if (a == L"/value" || a == L"/format:list")
      value = true;
    else
      words.push_back(args[i]);
  }
  if (words.size() != 3 || !bench::same_text(words[0], L"process") || !bench::same_text(words[1], L"get") || !value)
    return invalid();
  std::vector<std::wstring> props;
  std::wstring rest = words[2] + L",";
  for (size_t at = 0, comma; (comma = rest.find(L',', at)) != std::wstring::npos; at = comma + 1) {
    std::wstring p = rest.substr(at, comma - at);
    if (p.empty()) continue;
    std::wstring l = bench::lower(p);
    if (l == L"executablepath") p = L"ExecutablePath";
    else if (l == L"name") p = L"Name";
    else if (l == L"processid") p = L"ProcessId";
    else return invalid();
    if (std::find(props.begin(), props.end(), p) == props.end()) props.push_back(p);
  }
  std::sort(props.begin(), props.end());
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return invalid();
  PROCESSENTRY32W e{};
  e.dwSize = sizeof(e);
  std::wstring text;
  for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e)) {
    text += L"\r\r\n\r\r\n";
    for (const auto& p : props) {
      std::wstring v = p == L"ProcessId" ? std::to_wstring(e.th32ProcessID)
                       : p == L"Name"    ? std::wstring(e.szExeFile)
                                         : image_path(e.th32ProcessID);
      text += p + L"=" + v + L"\r\r\n";
    }
  }
  CloseHandle(snap);
  write(text + L"\r\r\n\r\r\n");
  return 0;
}

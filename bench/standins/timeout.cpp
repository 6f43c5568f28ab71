// timeout: "timeout /T N [/nobreak]" (also "timeout N"; options in any case)
// waits N seconds (-1: until a key is pressed) and shows a countdown on
// standard output. A key ends the wait early when standard input is a
// console and /nobreak is absent; with any other standard input it just
// waits. The setting timeout.max_wait=S caps the real wait at S seconds,
// while the journal keeps the requested value.
#include "common.h"

#include <cwchar>

namespace {

bool parse_seconds(const std::wstring& text, long* value) {
  wchar_t* end = nullptr;
  long v = std::wcstol(text.c_str(), &end, 10);
  if (text.empty() || *end != L'\0') return false;
  *value = v;
  return true;
}

// True when a key went down on the console before WAIT_MS passed.
bool key_pressed(HANDLE input, DWORD wait_ms) {
  ULONGLONG until = GetTickCount64() + wait_ms;
  for (;;) {
    ULONGLONG now = GetTickCount64();
    if (now >= until) return false;
    if (WaitForSingleObject(input, static_cast<DWORD>(until - now)) != WAIT_OBJECT_0) return false;
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(input, &record, 1, &got) || got == 0) {
      now = GetTickCount64();
      if (now < until) Sleep(static_cast<DWORD>(until - now));
      return false;
    }
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return true;
  }
}

}  // namespace

int main() {
  bench::journal();
  std::vector<std::wstring> args = bench::arguments();
  bool nobreak = false, have_seconds = false;
  long seconds = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    std::wstring a = bench::lower(args[i]);
    if (a == L"/?") {
      bench::out(L"TIMEOUT [/T] timeout [/NOBREAK]\r\n");
      return 0;
    }
    if (a == L"/nobreak") {
      nobreak = true;
      continue;
    }
    std::wstring value;
    if (a == L"/t") {
      if (i + 1 >= args.size()) return bench::value_expected(L"/t");
      value = args[++i];
    } else if (!a.empty() && a[0] == L'/') {
      return bench::usage_error(L"Invalid argument/option - '" + args[i] + L"'.");
    } else {
      value = args[i];
    }
    if (have_seconds)
      return bench::usage_error(L"Invalid syntax. Default option is not allowed more than '1' time(s).");
    if (!parse_seconds(value, &seconds) || seconds < -1 || seconds > 99999) {
      bench::err(L"ERROR: Invalid value for timeout (/T) specified. Valid range is -1 to 99999.\r\n");
      return 1;
    }
    have_seconds = true;
  }
  if (!have_seconds) return bench::value_expected(L"/t");

  // Real wait: as requested, at most timeout.max_wait seconds.
  long wait = seconds;
  std::wstring cap = bench::setting(L"timeout.max_wait");
  if (!cap.empty()) {
    long max_wait = std::wcstol(cap.c_str(), nullptr, 10);
    if (wait < 0 || wait > max_wait) wait = max_wait;
  }

  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode;
  bool keys = !nobreak && GetConsoleMode(input, &mode);
  if (keys) FlushConsoleInputBuffer(input);
  DWORD out_mode;
  bool console_out = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &out_mode) != 0;

  const wchar_t* tail = nobreak ? L" seconds, press CTRL+C to quit ..."
                                : L" seconds, press a key to continue ...";
  int width = static_cast<int>(std::to_wstring(seconds).size());
  auto line = [&](long shown) {
    wchar_t number[16];
    std::swprintf(number, 16, L"%*ld", width, shown);
    return L"Waiting for " + std::wstring(number) + tail;
  };
  bench::out(L"\r\n" + line(seconds));

  long shown = seconds;
  for (long passed = 0; wait < 0 || passed < wait; ++passed) {
    if (keys ? key_pressed(input, 1000) : (Sleep(1000), false)) break;
    if (shown > 0) --shown;
    if (console_out) bench::out(L"\r" + line(shown));
  }
  bench::out(L"\r\n");
  return 0;
}

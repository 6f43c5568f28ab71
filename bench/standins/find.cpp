// find: prints the lines of its input that hold a string.
//   find [/V] [/C] [/N] [/I] "string" [file ...]
// Switches in any case and order; the string must stand in double quotes
// ("" inside it stands for one quote). Without files it reads standard
// input; each file's lines follow a "---------- NAME" header (name in upper
// case, '*' and '?' allowed). Lines are compared and copied as bytes and
// end in CR LF on output. /I ignores the case of ASCII letters; an empty
// string matches no line. Exit code: 0 when a line was printed or counted,
// 1 when none was, 2 on a wrong command line or a missing file.
#include "common.h"

#include <cwctype>

namespace {

struct Token {
  std::wstring text;
  bool quoted;
};

// Words of the command line after the program name; a quoted word keeps
// blanks, and "" inside quotes is one quote character.
std::vector<Token> tokens() {
  std::wstring line = GetCommandLineW();
  size_t i = 0;
  if (!line.empty() && line[0] == L'"') {
    size_t close = line.find(L'"', 1);
    i = close == std::wstring::npos ? line.size() : close + 1;
  }
  while (i < line.size() && line[i] != L' ' && line[i] != L'\t') ++i;

  std::vector<Token> list;
  for (;;) {
    while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
    if (i >= line.size()) break;
    Token t{L"", line[i] == L'"'};
    if (t.quoted) {
      for (++i; i < line.size(); ++i) {
        if (line[i] != L'"') {
          t.text += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == L'"') {
          t.text += L'"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    } else {
      while (i < line.size() && line[i] != L' ' && line[i] != L'\t') t.text += line[i++];
    }
    list.push_back(t);
  }
  return list;
}

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool holds(const std::string& line, const std::string& needle, bool ignore_case) {
  if (needle.empty() || needle.size() > line.size()) return false;
  for (size_t start = 0; start + needle.size() <= line.size(); ++start) {
    size_t k = 0;
    while (k < needle.size() &&
           (ignore_case ? fold(line[start + k]) == fold(needle[k]) : line[start + k] == needle[k]))
      ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

std::string read_all(HANDLE h) {
  std::string data;
  char buffer[65536];
  DWORD got;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) data.append(buffer, got);
  return data;
}

void write_bytes(const std::string& bytes) {
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD done;
  for (size_t at = 0; at < bytes.size(); at += done) {
    if (!WriteFile(h, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &done, nullptr) || done == 0)
      return;
  }
}

std::string to_bytes(const std::wstring& text) {
  UINT cp = GetConsoleCP();
  if (cp == 0) cp = GetOEMCP();
  int size = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(size, '\0');
  WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
  return bytes;
}

std::wstring upper(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
  return s;
}

struct Options {
  bool invert = false, count = false, numbers = false, ignore_case = false;
  std::string needle;
};

// Filters DATA; returns the number of lines printed (or counted).
size_t search(const std::string& data, const Options& o, std::string* output) {
  size_t hits = 0, number = 0, start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    size_t next = end == std::string::npos ? data.size() : end + 1;
    if (end == std::string::npos) end = data.size();
    if (end > start && data[end - 1] == '\r') --end;
    std::string line = data.substr(start, end - start);
    start = next;
    ++number;
    if (holds(line, o.needle, o.ignore_case) == o.invert) continue;
    ++hits;
    if (o.count) continue;
    if (o.numbers) *output += "[" + std::to_string(number) + "]";
    *output += line + "\r\n";
  }
  return hits;
}

}  // namespace

int main() {
  bench::journal();
  Options o;
  bool have_needle = false;
  std::vector<std::wstring> files;
  for (const Token& t : tokens()) {
    if (!t.quoted && !t.text.empty() && t.text[0] == L'/') {
      std::wstring s = bench::lower(t.text);
      if (s == L"/v") o.invert = true;
      else if (s == L"/c") o.count = true;
      else if (s == L"/n") o.numbers = true;
      else if (s == L"/i") o.ignore_case = true;
      else if (s == L"/off" || s == L"/offline") continue;
      else if (s == L"/?") {
        bench::out(L"FIND [/V] [/C] [/N] [/I] \"string\" [[drive:][path]filename[ ...]]\r\n");
        return 0;
      } else {
        bench::err(L"FIND: Invalid switch\r\n");
        return 2;
      }
    } else if (!have_needle) {
      if (!t.quoted) break;
      o.needle = to_bytes(t.text);
      have_needle = true;
    } else {
      files.push_back(t.text);
    }
  }
  if (!have_needle) {
    bench::err(L"FIND: Parameter format not correct\r\n");
    return 2;
  }

  size_t hits = 0;
  bool error = false;
  std::string output;
  if (files.empty()) {
    hits = search(read_all(GetStdHandle(STD_INPUT_HANDLE)), o, &output);
    if (o.count) output += std::to_string(hits) + "\r\n";
  }
  for (const std::wstring& pattern : files) {
    // Expand wildcards; a plain name stands for itself.
    std::vector<std::wstring> names;
    if (pattern.find_first_of(L"*?") == std::wstring::npos) {
      names.push_back(pattern);
    } else {
      size_t slash = pattern.find_last_of(L"\\/:");
      std::wstring folder = slash == std::wstring::npos ? L"" : pattern.substr(0, slash + 1);
      WIN32_FIND_DATAW fd;
      HANDLE f = FindFirstFileW(pattern.c_str(), &fd);
      if (f != INVALID_HANDLE_VALUE) {
        do {
          if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(folder + fd.cFileName);
        } while (FindNextFileW(f, &fd));
        FindClose(f);
      }
      if (names.empty()) names.push_back(pattern);
    }
    for (const std::wstring& name : names) {
      HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        write_bytes(output);
        output.clear();
        bench::err(L"File not found - " + upper(name) + L"\r\n");
        error = true;
        continue;
      }
      std::string found;
      size_t n = search(read_all(h), o, &found);
      CloseHandle(h);
      hits += n;
      output += "\r\n---------- " + to_bytes(upper(name));
      output += o.count ? ": " + std::to_string(n) + "\r\n" : "\r\n" + found;
    }
  }
  write_bytes(output);
  if (error) return 2;
  return hits > 0 ? 0 : 1;
}

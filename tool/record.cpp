// The removal record C:\DUV\Removed.txt: UTF-8 with a byte order mark, so
// that every name stands in it exactly; a header line, then one line per
// item (kind, item, final state, where in the quarantine). An item is
// written once however many passes and sections meet it. Only
// administrators can write into C:\DUV: the record is opened there as a
// plain file, never through a link.
#include "tool.h"

namespace duvtool {

const wchar_t kRecordPath[] = L"C:\\DUV\\Removed.txt";
const wchar_t kMainLogPath[] = L"C:\\DUV\\DUV.txt";
const char kRecordHeader[] = "Kind\tItem\tResult\tWhere";

namespace {

const char kBom[] = "\xEF\xBB\xBF";

bool went(const std::wstring& result) {
    return result == L"quarantined" || result == L"removed" || result == L"ended";
}

std::vector<std::wstring> fields(const std::wstring& line) {
    std::vector<std::wstring> f;
    size_t i = 0;
    for (;;) {
        size_t j = line.find(L'\t', i);
        f.push_back(line.substr(i, j == std::wstring::npos ? std::wstring::npos : j - i));
        if (j == std::wstring::npos) break;
        i = j + 1;
    }
    return f;
}

// A field holds no tab and no line end: a name with one (a file system lets
// none in a name; a process may be named so) gets a blank instead.
std::wstring field(std::wstring s) {
    for (wchar_t& c : s)
        if (c == L'\t' || c == L'\r' || c == L'\n') c = L' ';
    return s;
}

}  // namespace

bool replaces(const std::wstring& earlier, const std::wstring& later) {
    return went(later) && !went(earlier);
}

bool record(const std::vector<RecordLine>& lines) {
    if (lines.empty()) return true;
    // Held alone while it is read and written again: a second writer waits.
    HANDLE f = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 100; ++tries) {
        f = CreateFileW(kRecordPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (f != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) break;
        Sleep(50);
    }
    if (f == INVALID_HANDLE_VALUE) return false;
    Handle held(f);
    Facts facts = facts_of(f);
    if (facts.folder || facts.link) return false;
    std::string bytes;
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    // A record the script began without the tool (no byte order mark) is in
    // the console's code page; it is kept so. In one that has the mark, a
    // line an echo of the script appended in the console's code page is read
    // in that page (it is no valid UTF-8), and written back in UTF-8.
    const bool utf8 = bytes.empty() || bytes.compare(0, 3, kBom) == 0;
    const UINT page = GetConsoleOutputCP() ? GetConsoleOutputCP() : CP_ACP;
    std::wstring text;
    const std::string body = utf8 && bytes.size() >= 3 ? bytes.substr(3) : bytes;
    for (size_t i = 0; i < body.size();) {
        size_t j = body.find('\n', i);
        j = j == std::string::npos ? body.size() : j + 1;
        const std::string line = body.substr(i, j - i);
        int n = utf8 ? MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), static_cast<int>(line.size()),
                                           nullptr, 0)
                     : 0;
        const UINT from = n > 0 ? CP_UTF8 : page;
        n = MultiByteToWideChar(from, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
        std::wstring w(n > 0 ? n : 0, L'\0');
        if (n > 0) MultiByteToWideChar(from, 0, line.data(), static_cast<int>(line.size()), &w[0], n);
        text += w;
        i = j;
    }
    std::vector<std::wstring> all;
    for (size_t i = 0; i < text.size();) {
        size_t j = text.find(L'\n', i);
        std::wstring line = text.substr(i, j == std::wstring::npos ? std::wstring::npos : j - i);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (!line.empty()) all.push_back(line);
        if (j == std::wstring::npos) break;
        i = j + 1;
    }
    if (all.empty()) all.push_back(utf8_to_wide(kRecordHeader));
    bool changed = false;
    for (const RecordLine& l : lines) {
        const std::wstring kind = field(l.kind), item = field(l.item);
        std::wstring line = kind + L"\t" + item + L"\t" + field(l.result);
        if (!l.where.empty()) line += L"\t" + field(l.where);
        bool seen = false;
        for (size_t i = 1; i < all.size() && !seen; ++i) {
            std::vector<std::wstring> f = fields(all[i]);
            if (f.size() < 3 || f[0] != kind || !same_name(f[1], item)) continue;
            seen = true;
            if (replaces(f[2], field(l.result))) {
                all[i] = line;
                changed = true;
            }
        }
        if (!seen) {
            all.push_back(line);
            changed = true;
        }
    }
    if (!changed) return true;
    std::wstring out;
    for (const std::wstring& l : all) out += l + L"\r\n";
    std::string data = utf8 ? std::string(kBom) + wide_to_utf8(out) : std::string();
    if (!utf8) {
        UINT page = GetConsoleOutputCP() ? GetConsoleOutputCP() : CP_ACP;
        int size = WideCharToMultiByte(page, 0, out.data(), static_cast<int>(out.size()), nullptr, 0, nullptr,
                                       nullptr);
        data.assign(size > 0 ? size : 0, '\0');
        if (size > 0)
            WideCharToMultiByte(page, 0, out.data(), static_cast<int>(out.size()), &data[0], size, nullptr, nullptr);
    }
    LARGE_INTEGER zero{};
    DWORD written = 0;
    return SetFilePointerEx(f, zero, nullptr, FILE_BEGIN) &&
           WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
           written == data.size() && SetEndOfFile(f);
}

void main_log(const std::vector<std::wstring>& lines) {
    if (lines.empty()) return;
    UINT page = GetConsoleOutputCP() ? GetConsoleOutputCP() : CP_ACP;
    std::string bytes;
    for (const std::wstring& l : lines) {
        const std::wstring line = l + L"\r\n";
        int n = WideCharToMultiByte(page, 0, line.data(), static_cast<int>(line.size()), nullptr, 0, nullptr,
                                    nullptr);
        if (n <= 0) continue;
        std::string part(n, '\0');
        WideCharToMultiByte(page, 0, line.data(), static_cast<int>(line.size()), &part[0], n, nullptr, nullptr);
        bytes += part;
    }
    HANDLE f = CreateFileW(kMainLogPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
}

std::vector<std::pair<std::wstring, std::wstring>> environment_items(const std::wstring& prefix) {
    std::vector<std::pair<std::wstring, std::wstring>> out;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block) return out;
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
        // The interpreter's set "NAME=VALUE" cuts at the first =, so a name
        // may hold one; the values the script gives never do: the item is
        // everything up to the last =.
        const std::wstring entry = p;
        const size_t eq = entry.rfind(L'=');
        if (entry.empty() || entry[0] == L'=' || eq == std::wstring::npos || eq <= prefix.size()) continue;
        if (!same_name(entry.substr(0, prefix.size()), prefix)) continue;
        out.emplace_back(entry.substr(prefix.size(), eq - prefix.size()), entry.substr(eq + 1));
    }
    FreeEnvironmentStringsW(block);
    return out;
}

// record --each PREFIX KIND: a line (KIND, ITEM, value) for each variable
// PREFIX+ITEM of the environment.
int record_each(const std::wstring& prefix, const std::wstring& kind) {
    std::vector<RecordLine> lines;
    for (const auto& v : environment_items(prefix)) lines.push_back({kind, v.first, v.second, L""});
    return record(lines) ? 0 : 1;
}

int record_verb(const std::vector<std::wstring>& args) {
    if (args.size() == 3 && args[0] == L"--each") return record_each(args[1], args[2]);
    if (args.size() < 3 || args.size() > 4) {
        duv::say("record KIND ITEM RESULT [WHERE] | record --each PREFIX KIND");
        return 2;
    }
    return record({{args[0], args[1], args[2], args.size() == 4 ? args[3] : L""}}) ? 0 : 1;
}

}  // namespace duvtool

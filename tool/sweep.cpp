// The sweep over every other running process. Each process is opened once;
// what it is (its image, read from Windows in full and compared by identity
// with the folders only administrators change) decides whether it is ended,
// and it is ended through the handle that was checked, after its image and
// its start time are read again. The decision is decide(), a function of the
// facts, which tests run by table (tests/launcher/sweep_rules.cpp).
#include "tool.h"

#include <algorithm>

#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>

namespace duvtool {

Verdict decide(const ProcessFacts& p, const SweepRules& rules) {
    // The system's idle process and the system itself.
    if (p.id == 0 || p.id == 4) return Verdict::untouchable;
    for (DWORD k : rules.keep)
        if (k == p.id) return Verdict::kept;
    std::vector<std::string> places;
    for (const auto& entry : rules.protected_names)
        if (entry.first == p.name) places.push_back(entry.second);
    // What Windows will not let an administrator end stays: said for a
    // protected name, a failure like any other for the rest.
    if (p.windows_protects) return places.empty() ? Verdict::cannot_end : Verdict::windows_protects;
    // A process may deny an administrator the read of its image: then
    // nothing shows it is Windows' own, and its name proves nothing.
    if (!p.image_read) return Verdict::end;
    for (const std::string& place : places) {
        auto ids = rules.places.find(place);
        if (ids == rules.places.end()) continue;
        for (const FileId& id : ids->second)
            if (same(p.folder, id)) return Verdict::windows_own;
    }
    if (rules.companion_trusted && same(p.file, rules.companion)) return Verdict::companion;
    return Verdict::end;
}

const char* verdict_name(Verdict v) {
    switch (v) {
    case Verdict::untouchable: return "untouchable";
    case Verdict::kept: return "kept";
    case Verdict::windows_own: return "windows-own";
    case Verdict::companion: return "companion";
    case Verdict::windows_protects: return "windows-protects";
    case Verdict::cannot_end: return "cannot-end";
    case Verdict::end: return "end";
    }
    return "?";
}

bool read_protected(const std::wstring& text, SweepRules& rules) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(L'\n', at);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == L'\r' || line.back() == L' ')) line.pop_back();
        if (line.empty()) continue;
        size_t blank = line.find(L' ');
        if (blank == std::wstring::npos || blank + 1 >= line.size()) return false;
        std::string place;
        for (wchar_t c : line.substr(0, blank)) place += static_cast<char>(c < 128 ? c : '?');
        if (!place_is_known(place)) return false;
        rules.protected_names.emplace_back(line.substr(blank + 1), place);
    }
    return true;
}

std::vector<DWORD> ids_of(const std::string& text) {
    std::vector<DWORD> ids;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos) continue;
        ids.push_back(static_cast<DWORD>(std::strtoul(word.c_str(), nullptr, 10)));
    }
    return ids;
}

namespace {

// A file read whole (a plain file only, never through a link), as the text
// the script wrote it in (its console's code page).
bool read_text(const std::wstring& path, std::wstring& text) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    std::string bytes;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    CloseHandle(f);
    UINT page = GetConsoleOutputCP() ? GetConsoleOutputCP() : CP_ACP;
    int size = MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    text.assign(size > 0 ? size : 0, L'\0');
    if (size > 0) MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], size);
    return true;
}

// The image path of PROCESS in full, as Windows gives it; "" when it denies it.
std::wstring image_of(HANDLE process) {
    std::vector<wchar_t> path(32768);
    DWORD size = static_cast<DWORD>(path.size());
    return QueryFullProcessImageNameW(process, 0, path.data(), &size) ? std::wstring(path.data(), size) : L"";
}

// Whether Windows runs PROCESS as a protected one (Windows 8 and later tell).
bool protected_by_windows(HANDLE process) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto query = kernel ? reinterpret_cast<BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD)>(
                              reinterpret_cast<void*>(GetProcAddress(kernel, "GetProcessInformation")))
                        : nullptr;
    const int kProtectionLevelInfo = 7;                   // PROCESS_INFORMATION_CLASS
    const DWORD kNoProtection = 0xFFFFFFFE;               // PROTECTION_LEVEL_NONE
    DWORD level = kNoProtection;
    return query && query(process, kProtectionLevelInfo, &level, sizeof level) && level != kNoProtection;
}

struct Running {
    ProcessFacts facts;
    HANDLE handle = nullptr;
    ULONGLONG started = 0;
};

}  // namespace

int sweep(int argc, char* argv[]) {
    if (argc != 3) return 2;
    SweepRules rules;
    std::wstring list;
    if (!read_text(duv::widen(argv[0]), list) || !read_protected(list, rules)) {
        duv::say("DUV could not read the protected names; no process was ended.");
        main_log({L"The protected names could not be read; no process was ended."});
        return 2;
    }
    rules.companion_trusted = std::string(argv[1]) == "trusted";
    rules.companion = identity_of(L"C:\\HOB\\HOB.exe");
    rules.keep = ids_of(argv[2]);
    // The launcher's id is spared only while the launcher runs: once it was
    // ended from outside, its id may have been given to another program,
    // which must not be spared in its name (told apart by its start time).
    HandOver h;
    if (read_hand_over(h) && h.launcher) {
        HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, h.launcher);
        const bool launcher = p && duv::process_started(p) == h.launcher_started;
        if (p) CloseHandle(p);
        if (!launcher) rules.keep.erase(std::remove(rules.keep.begin(), rules.keep.end(), h.launcher), rules.keep.end());
    }
    rules.keep.push_back(GetCurrentProcessId());
    rules.places = known_places();

    // Every process opened once, its facts read through that handle; the
    // handles stay open to the end, so no id is given to another process
    // meanwhile.
    std::vector<Running> running;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 2;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        Running r;
        r.facts.id = entry.th32ProcessID;
        r.facts.name = entry.szExeFile;
        if (r.facts.id != 0 && r.facts.id != 4)
            r.handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                   r.facts.id);
        r.facts.windows_protects = !r.handle || protected_by_windows(r.handle);
        if (r.handle) {
            r.facts.image = image_of(r.handle);
            r.facts.image_read = !r.facts.image.empty();
            r.started = duv::process_started(r.handle);
            if (r.facts.image_read) {
                r.facts.folder = identity_of(folder_of(r.facts.image));
                r.facts.file = identity_of(r.facts.image);
            }
        }
        running.push_back(r);
    }
    CloseHandle(snapshot);

    std::vector<std::wstring> log;
    std::vector<RecordLine> ended_or_not;
    for (Running& r : running) {
        const ProcessFacts& p = r.facts;
        const std::wstring item = p.name + L" (pid " + std::to_wstring(p.id) + L")";
        const Verdict v = decide(p, rules);
        if (v == Verdict::windows_protects) {
            log.push_back(item + L" was left running: Windows protects it.");
        } else if (v == Verdict::cannot_end) {
            std::fprintf(stderr, "ERROR: The process with PID %lu could not be terminated.\n",
                         static_cast<unsigned long>(p.id));
            ended_or_not.push_back({L"process", item, L"could not be ended", L""});
        } else if (v == Verdict::end) {
            // Ended on its own since: nothing to end. Otherwise the same
            // process still (its image and start time read again through the
            // handle that was checked), then ended through that handle.
            if (WaitForSingleObject(r.handle, 0) == WAIT_OBJECT_0) continue;
            if (image_of(r.handle) != p.image || duv::process_started(r.handle) != r.started) continue;
            const bool ended = TerminateProcess(r.handle, 1) && WaitForSingleObject(r.handle, 5000) == WAIT_OBJECT_0;
            if (ended) {
                log.push_back(L"SUCCESS: The process with PID " + std::to_wstring(p.id) + L" has been terminated.");
            } else {
                std::fprintf(stderr, "ERROR: The process with PID %lu could not be terminated.\n",
                             static_cast<unsigned long>(p.id));
            }
            ended_or_not.push_back({L"process", item, ended ? L"ended" : L"could not be ended", L""});
        }
    }
    for (Running& r : running)
        if (r.handle) CloseHandle(r.handle);
    main_log(log);
    record(ended_or_not);
    return 0;
}

}  // namespace duvtool

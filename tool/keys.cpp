// Registry keys kept before the script deletes what they define: a service's
// key written out as the text reg import reads (the registry editor's
// version 5 format, UTF-16 with its byte order mark).
#include "tool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace duvtool {

namespace {

const wchar_t kServicesKey[] = L"SYSTEM\\CurrentControlSet\\Services\\";
const wchar_t kKeptKey[] = L"C:\\DUV\\Private\\Service.reg";

std::wstring escaped(const std::wstring& s) {
    std::wstring out;
    for (wchar_t c : s) {
        if (c == L'\\' || c == L'"') out += L'\\';
        out += c;
    }
    return out;
}

// NAME= as the format writes it: @ for the key's default value.
std::wstring value_head(const std::wstring& name) {
    return name.empty() ? L"@=" : L"\"" + escaped(name) + L"\"=";
}

// A value as hex bytes, wrapped as the registry editor wraps them (a
// backslash ends a line that goes on, the next begins with two blanks).
std::wstring hex_value(const std::wstring& head, DWORD type, const BYTE* data, DWORD size) {
    wchar_t kind[16];
    if (type == REG_BINARY) std::swprintf(kind, 16, L"hex:");
    else std::swprintf(kind, 16, L"hex(%x):", static_cast<unsigned>(type));
    std::wstring out, line = head + kind;
    for (DWORD i = 0; i < size; ++i) {
        wchar_t b[4];
        std::swprintf(b, 4, L"%02x", data[i]);
        line += b;
        if (i + 1 < size) {
            line += L',';
            if (line.size() >= 77) {
                out += line + L"\\\r\n";
                line = L"  ";
            }
        }
    }
    return out + line + L"\r\n";
}

// A string value the plain form can hold: whole characters, one ending
// zero and none before it, and no line break (which would end the line in
// the middle of the value, and what followed would be read as lines of
// their own).
bool plain_string(const BYTE* data, DWORD size) {
    if (size < 2 || size % 2) return false;
    const wchar_t* w = reinterpret_cast<const wchar_t*>(data);
    const DWORD n = size / 2;
    for (DWORD i = 0; i + 1 < n; ++i)
        if (w[i] == 0 || w[i] == L'\r' || w[i] == L'\n') return false;
    return w[n - 1] == 0;
}

// The key KEY (its full name NAME) and every key below it, in the format;
// WHOLE false when a key below could not be read.
void write_key(HKEY key, const std::wstring& name, std::wstring& out, bool& whole) {
    out += L"[" + name + L"]\r\n";
    DWORD subkeys = 0, longest_sub = 0, values = 0, longest_name = 0, longest_data = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longest_sub, nullptr, &values, &longest_name,
                     &longest_data, nullptr, nullptr);
    std::vector<wchar_t> vname(longest_name + 2);
    std::vector<BYTE> data(longest_data + 2);
    for (DWORD i = 0;; ++i) {
        DWORD nlen = static_cast<DWORD>(vname.size()), dlen = static_cast<DWORD>(data.size()), type = 0;
        const LONG e = RegEnumValueW(key, i, vname.data(), &nlen, nullptr, &type, data.data(), &dlen);
        if (e == ERROR_MORE_DATA) {
            vname.resize(vname.size() * 2 + 256);
            data.resize(data.size() * 2 + 256);
            --i;
            continue;
        }
        if (e != ERROR_SUCCESS) break;
        const std::wstring vn(vname.data(), nlen), head = value_head(vn);
        if (type == REG_SZ && plain_string(data.data(), dlen)) {
            out += head + L"\"" + escaped(reinterpret_cast<const wchar_t*>(data.data())) + L"\"\r\n";
        } else if (type == REG_DWORD && dlen == 4) {
            wchar_t d[16];
            DWORD v;
            std::memcpy(&v, data.data(), 4);
            std::swprintf(d, 16, L"dword:%08x", static_cast<unsigned>(v));
            out += head + d + L"\r\n";
        } else {
            out += hex_value(head, type, data.data(), dlen);
        }
    }
    out += L"\r\n";
    std::vector<wchar_t> sub(longest_sub + 2);
    for (DWORD i = 0;; ++i) {
        DWORD slen = static_cast<DWORD>(sub.size());
        const LONG e = RegEnumKeyExW(key, i, sub.data(), &slen, nullptr, nullptr, nullptr, nullptr);
        if (e == ERROR_MORE_DATA) {
            sub.resize(sub.size() * 2 + 256);
            --i;
            continue;
        }
        if (e != ERROR_SUCCESS) break;
        const std::wstring child(sub.data(), slen);
        HKEY h = nullptr;
        if (RegOpenKeyExW(key, child.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) {
            whole = false;
            continue;
        }
        write_key(h, name + L"\\" + child, out, whole);
        RegCloseKey(h);
    }
}

}  // namespace

std::wstring key_text(HKEY key, const std::wstring& name, bool& whole) {
    std::wstring out = L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n";
    whole = true;
    write_key(key, name, out, whole);
    return out;
}

// save --service-keys PREFIX: the key of each service named by a variable
// PREFIX+NAME, written out and kept in the quarantine ("service key").
int save_service_keys(const std::wstring& prefix) {
    int worst = 0;
    for (const auto& v : environment_items(prefix)) {
        const std::wstring& service = v.first;
        HKEY key = nullptr;
        const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kServicesKey + service).c_str(), 0,
                                          KEY_READ | KEY_WOW64_64KEY, &key);
        if (opened == ERROR_FILE_NOT_FOUND) {
            worst = std::max(worst, 1);
            continue;
        }
        if (opened != ERROR_SUCCESS) {
            // The service goes all the same: the record says its key was not kept.
            record({{L"service key", service, L"could not be saved", L""}});
            worst = 3;
            continue;
        }
        bool whole = true;
        const std::wstring text =
            key_text(key, L"HKEY_LOCAL_MACHINE\\" + std::wstring(kServicesKey) + service, whole);
        RegCloseKey(key);
        HANDLE f = CreateFileW(kKeptKey, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (f == INVALID_HANDLE_VALUE) {
            record({{L"service key", service, L"could not be saved", L""}});
            worst = 3;
            continue;
        }
        DWORD written = 0;
        const bool ok = WriteFile(f, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written,
                                  nullptr) && written == text.size() * sizeof(wchar_t);
        CloseHandle(f);
        const int code = ok ? save_verb({kKeptKey, L"service key", L"--item", service}) : 3;
        if (!ok) record({{L"service key", service, L"could not be saved", L""}});
        if (ok && !whole)
            main_log({L"The registry key of the service " + service +
                      L" was kept without a key below it that could not be read."});
        DeleteFileW(kKeptKey);
        worst = std::max(worst, code);
    }
    return worst;
}

}  // namespace duvtool

// The working folder C:\DUV and the script file: made new with a descriptor
// that lets only administrators and the system change them, never opened
// through a link. Anything in their way that cannot safely be cleared stops
// the run before anything changes.

// launcher.h first: it sets the Windows version the headers describe.
#include "launcher.h"

#include <aclapi.h>
#include <restartmanager.h>
#include <sddl.h>

// The script text, linked in as raw bytes with one zero byte after its end.
extern "C" const char _binary_DUV_txt_start[];
// The carried tool, DUVTool.exe, linked in as raw bytes.
extern "C" const char _binary_DUVTool_exe_start[];
extern "C" const char _binary_DUVTool_exe_end[];

namespace duv {

const char kWorkFolder[] = "C:\\DUV";
const char kScriptPath[] = "C:\\DUV.dat";
const char kBatchPath[] = "C:\\DUV.bat";
// Written by the script before it stops the shell and deleted by its last
// steps, after it has lifted the lock: while it is there, the run is under way
// or did not finish.
const char kUndoFile[] = "C:\\DUV\\EnableTaskManager.bat";
// Written by the script's last step before it deletes itself: the run reached
// its end. Only administrators can write into C:\DUV.
const char kEndMark[] = "C:\\DUV\\Finished.txt";
// The run's private folder: only administrators and the system can read it.
// It holds the carried tool and what the launcher hands the script that no
// one else may read. Made anew by every run; the script's emptying of C:\DUV
// keeps it.
const char kPrivateFolder[] = "C:\\DUV\\Private";
const char kToolPath[] = "C:\\DUV\\Private\\DUVTool.exe";
// The quarantine: what the runs removed, kept across runs (the carried tool
// keeps the ten newest runs' and trims the rest). The launcher's own, with
// the private folder's descriptor, is kept; anything else there is moved
// aside as a C:\DUV someone else made is.
const char kQuarantineFolder[] = "C:\\DUV\\Quarantine";
const char kHandOver[] = "C:\\DUV\\Private\\Desktop.txt";
// Its descriptor: owner Administrators (O:BA); a protected DACL (D:P, nothing
// inherited from C:\DUV, which lets Authenticated Users read); full access to
// Administrators and to SYSTEM, passed on to what is made inside; no one
// else has any right.
const char kPrivateSddl[] = "O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

namespace {

// The one security descriptor of everything the launcher makes (C:\DUV, the
// script file), in the Security Descriptor Definition Language:
//   D:P               a protected DACL: nothing is inherited from C:\, where
//                     Windows lets Authenticated Users modify what is made
//   (A;OICI;FA;;;BA)  allow, passed on to files (OI) and folders (CI) made
//                     inside, full file access (FA) to BUILTIN\Administrators,
//                     S-1-5-32-544
//   (A;OICI;FA;;;SY)  the same to Local System (NT AUTHORITY\SYSTEM), S-1-5-18
//   (A;OICI;FR;;;AU)  file read access (FR: FILE_GENERIC_READ) to
//                     Authenticated Users, S-1-5-11: the user may read the logs
//                     and the undo tools, change nothing
// No owner is named: an elevated administrator's files are owned by
// Administrators already.
const char kProtectedSddl[] = "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FR;;;AU)";

// Security attributes holding the protected descriptor (or another one);
// empty when the text could not be converted (then nothing is made).
struct Protected {
    SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    explicit Protected(const char* sddl = kProtectedSddl) {
        ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sa.lpSecurityDescriptor,
                                                             nullptr);
    }
    ~Protected() { LocalFree(sa.lpSecurityDescriptor); }
    bool ready() const { return sa.lpSecurityDescriptor != nullptr; }
};

// A C:\DUV that a scanner or a preview holds (an earlier run's logs, just
// written) is let go within a moment: what fails with one of these errors is
// tried again, every quarter second, for this long, before the run stops.
const DWORD kHeldForUpTo = 8000;
const DWORD kHeldStep = 250;

bool held_error(DWORD e) {
    return e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION || e == ERROR_ACCESS_DENIED;
}

// Tries ATTEMPT (which returns whether it worked and sets ERROR) again while
// it fails with an error of a held folder, up to kHeldForUpTo; says once that
// it waits.
template <class Attempt>
bool tried_while_held(Attempt attempt, DWORD& error) {
    const ULONGLONG until = GetTickCount64() + kHeldForUpTo;
    bool said = false;
    for (;;) {
        if (attempt(error)) return true;
        if (!held_error(error) || GetTickCount64() >= until) return false;
        if (!said) say("The folder C:\\DUV cannot be used yet; DUV tries again for a few seconds.");
        said = true;
        Sleep(kHeldStep);
    }
}

// The stop message for a C:\DUV that stayed out of reach: the programs that
// hold it where Windows can name them; else, for a sharing error, that a
// program holds it; else OTHERWISE, the message of the step that failed (an
// access denied may be a right that is missing rather than a program).
std::vector<std::string> held_message(DWORD error, const std::vector<std::string>& otherwise) {
    std::vector<std::string> names = programs_holding(kWorkFolder);
    std::string who;
    for (const std::string& n : names) who += (who.empty() ? "" : ", ") + n;
    const std::string then = "Close that program, or wait until it lets go of the folder, then run DUV again.";
    if (!who.empty()) return {"The folder C:\\DUV, or a file in it, is held by: " + who + ".", then};
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return {"A program holds the folder C:\\DUV or a file in it (Windows error " + std::to_string(error) +
                    "); Windows could not say which program.",
                then};
    return otherwise;
}

bool is_sid(PSID sid, WELL_KNOWN_SID_TYPE type) {
    return sid && IsWellKnownSid(sid, type);
}

std::vector<std::string> in_the_way(const std::string& path, Entry e, const std::string& role) {
    if (e == Entry::link)
        return {path + " is a link to another place, where " + role + " must not go.",
                "Delete the link " + path + " (not what it points to), then run DUV again."};
    if (e == Entry::folder)
        return {"A folder named " + path + " is in the way of " + role + ".",
                "Move or rename that folder, then run DUV again."};
    if (e == Entry::file)
        return {"A file named " + path + " is in the way of " + role + ".",
                "Move or rename that file, then run DUV again."};
    return {path + " cannot be examined (it may belong to another account).",
            "Remove " + path + " as an administrator, then run DUV again."};
}

// Removes what is in FOLDER and FOLDER itself: plain files deleted, links
// removed as links (never entered), plain folders the same way. False when
// anything stayed.
bool remove_tree(const std::string& folder) {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &d);
    bool all = true;
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = d.cFileName;
            if (name == "." || name == "..") continue;
            const std::string path = folder + "\\" + name;
            const bool dir = d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
            if (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                all = (dir ? RemoveDirectoryA(path.c_str()) : DeleteFileA(path.c_str())) && all;
            else if (dir)
                all = remove_tree(path) && all;
            else
                all = delete_plain_file(path) && all;
        } while (FindNextFileA(h, &d));
        FindClose(h);
    }
    return RemoveDirectoryA(folder.c_str()) && all;
}

// Writes DATA to a new file PATH in the private folder, with its descriptor:
// never through a link, never over anything already there.
bool write_new_file(const char* path, const char* data, size_t size, Protected& sd) {
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, &sd.sa, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    bool written = WriteFile(f, data, static_cast<DWORD>(size), &n, nullptr) && n == size;
    return CloseHandle(f) && written;
}

// C:\DUV\Private anew, with its own descriptor. An earlier run's (in a kept
// C:\DUV, which only administrators can change) is removed first, or, when
// something in it is held, moved aside in C:\DUV, whose emptying after the
// countdown takes it.
bool make_private_folder(DWORD& error) {
    const Entry e = entry_at(kPrivateFolder);
    if (e == Entry::folder && !remove_tree(kPrivateFolder) && move_aside(kPrivateFolder, error).empty())
        return false;
    if (e == Entry::link || e == Entry::file) {
        if (!(e == Entry::link ? RemoveDirectoryA(kPrivateFolder) || DeleteFileA(kPrivateFolder)
                               : delete_plain_file(kPrivateFolder))) {
            error = GetLastError();
            return false;
        }
    }
    // The carried tool goes in with the folder's descriptor.
    const auto with_tool = [&error](Protected& sd) {
        if (write_new_file(kToolPath, _binary_DUVTool_exe_start,
                           static_cast<size_t>(_binary_DUVTool_exe_end - _binary_DUVTool_exe_start), sd))
            return true;
        error = GetLastError();
        return false;
    };
    Protected sd(kPrivateSddl);
    if (sd.ready() && CreateDirectoryA(kPrivateFolder, &sd.sa)) return with_tool(sd);
    error = GetLastError();
    // A token that may not name Administrators as owner: an elevated
    // administrator's folders get that owner anyway.
    Protected no_owner(kPrivateSddl + 4);
    if (error == ERROR_INVALID_OWNER && no_owner.ready() && CreateDirectoryA(kPrivateFolder, &no_owner.sa))
        return with_tool(no_owner);
    error = GetLastError();
    return false;
}

// C:\DUV\Quarantine: kept when only administrators can change it (an
// earlier run's), else moved aside in C:\DUV and made anew, with the private
// folder's descriptor; never through a link.
bool make_quarantine(DWORD& error) {
    Entry e = entry_at(kQuarantineFolder);
    if (e == Entry::folder && only_administrators_can_change(kQuarantineFolder)) return true;
    if (e == Entry::unknown) {
        error = GetLastError();
        return false;
    }
    if (e != Entry::none && move_aside(kQuarantineFolder, error).empty()) return false;
    Protected sd(kPrivateSddl);
    if (sd.ready() && CreateDirectoryA(kQuarantineFolder, &sd.sa)) return true;
    error = GetLastError();
    Protected no_owner(kPrivateSddl + 4);
    if (error == ERROR_INVALID_OWNER && no_owner.ready() && CreateDirectoryA(kQuarantineFolder, &no_owner.sa))
        return true;
    error = GetLastError();
    return false;
}

// Writes the script text to a new C:\DUV.dat and renames it C:\DUV.bat.
bool write_script(Protected& sd) {
    // CREATE_NEW with FILE_FLAG_OPEN_REPARSE_POINT: fails when anything (a
    // link made since the check, say) has taken the name, never writes through.
    HANDLE f = CreateFileA(kScriptPath, GENERIC_WRITE, 0, &sd.sa, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    // Written as a text-mode stream would write it: every line feed as
    // carriage return and line feed (the interpreter skips the extra one).
    std::string text;
    for (const char* c = _binary_DUV_txt_start; *c; ++c) {
        if (*c == '\n') text += '\r';
        text += *c;
    }
    DWORD n = 0;
    bool written = WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) && n == text.size();
    written = CloseHandle(f) && written;
    // The rename never replaces: a C:\DUV.bat made since the check stops the run.
    if (written && MoveFileExA(kScriptPath, kBatchPath, 0)) return true;
    delete_plain_file(kScriptPath);
    return false;
}


}  // namespace

bool write_private_file(const char* path, const std::string& text) {
    Protected sd(kPrivateSddl);
    return sd.ready() && write_new_file(path, text.data(), text.size(), sd);
}

Entry entry_at(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? Entry::none : Entry::unknown;
    }
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) return Entry::link;
    return a & FILE_ATTRIBUTE_DIRECTORY ? Entry::folder : Entry::file;
}

// The move never replaces anything (a name that is taken, by a link too, is
// passed over) and moves a link as a link: the entry is opened itself
// (never what a link names) and renamed through that handle.
std::string move_aside(const std::string& path, DWORD& error) {
    HANDLE h = CreateFileA(path.c_str(), DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return "";
    }
    std::string moved;
    for (unsigned n = 1; n <= 100000; ++n) {
        const std::string aside = path + "." + std::to_string(n);
        const std::wstring target = L"\\??\\" + widen(aside);
        std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
        auto info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        info->ReplaceIfExists = FALSE;
        info->RootDirectory = nullptr;
        info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
        memcpy(info->FileName, target.c_str(), info->FileNameLength);
        if (SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) {
            moved = aside;
            break;
        }
        error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
    }
    CloseHandle(h);
    return moved;
}

bool delete_plain_file(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
    if (a & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (a & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path.c_str()) != 0;
}

bool only_administrators_can_change(const std::string& path) {
    Entry e = entry_at(path);
    if (e != Entry::file && e != Entry::folder) return false;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                              &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return false;
    const DWORD kChange = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                          FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
    bool trusted = (is_sid(owner, WinBuiltinAdministratorsSid) || is_sid(owner, WinLocalSystemSid)) &&
                   dacl != nullptr;          // no DACL at all: everyone has every right
    for (DWORD i = 0; trusted && i < dacl->AceCount; ++i) {
        ACE_HEADER* ace = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) {
            trusted = false;
            break;
        }
        if (ace->AceType == ACCESS_DENIED_ACE_TYPE || (ace->AceFlags & INHERIT_ONLY_ACE)) continue;
        if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            trusted = false;             // an entry this check does not read
            break;
        }
        auto allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID who = &allowed->SidStart;
        if (is_sid(who, WinBuiltinAdministratorsSid) || is_sid(who, WinLocalSystemSid)) continue;
        if (allowed->Mask & kChange) trusted = false;
    }
    LocalFree(sd);
    return trusted;
}

// Everything in the way is examined before anything is changed.
int prepare(bool silent, MovedAside& moved) {
    const std::string kFolderRole = "DUV's working folder";
    // A plain file C:\DUV.dat or C:\DUV.bat that only administrators can
    // change is an earlier run's, and ours to replace. Anything else there (a
    // folder, a link, a user's file) may be someone's: it is moved aside, as
    // a C:\DUV someone else made is, once nothing stops the run.
    bool aside_script[2] = {false, false};
    const char* script_paths[2] = {kScriptPath, kBatchPath};
    for (int i = 0; i < 2; ++i) {
        Entry e = entry_at(script_paths[i]);
        if (e == Entry::unknown)
            return stop({std::string(script_paths[i]) + " cannot be examined (it may belong to another account).",
                         "Remove " + std::string(script_paths[i]) + " as an administrator, then run DUV again."},
                        silent);
        aside_script[i] = e != Entry::none && !(e == Entry::file && only_administrators_can_change(script_paths[i]));
    }
    Entry work = entry_at(kWorkFolder);
    DWORD error = 0;
    if (work == Entry::unknown)
        tried_while_held([&](DWORD& e) { work = entry_at(kWorkFolder); e = GetLastError();
                                         return work != Entry::unknown; }, error);
    if (work != Entry::none && work != Entry::folder) {
        std::vector<std::string> lines = in_the_way(kWorkFolder, work, kFolderRole + " (DUV keeps its logs there)");
        return stop(work == Entry::unknown ? held_message(error, lines) : lines, silent);
    }
    Protected sd;
    if (!sd.ready()) return stop({"Windows could not make the protection of DUV's files."}, silent);

    for (int i = 0; i < 2; ++i) {
        const std::string path = script_paths[i];
        if (aside_script[i]) {
            std::string aside = move_aside(path, error);
            if (aside.empty())
                return stop({"Something named " + path + " that DUV did not make is in the way of its script "
                             "file, and it could not be moved aside (Windows error " + std::to_string(error) + ").",
                             "Move or rename " + path + ", then run DUV again."}, silent);
            say(path + " was not made by DUV; it was moved to " + aside + ".");
            (i == 0 ? moved.script : moved.batch) = aside;
        } else if (!delete_plain_file(path)) {
            return stop({"The file " + path + " left by an earlier run could not be deleted.",
                         "Delete it as an administrator, then run DUV again."}, silent);
        }
    }

    // A C:\DUV that only administrators can change is the one an earlier run
    // made: nobody else can have put anything (a link, say) into it. Its logs
    // and undo tools stay until the script, once its countdown has run out,
    // empties it; a run closed before then leaves them. Any other C:\DUV may
    // be a user's, and is moved aside whole.
    if (work == Entry::folder && !only_administrators_can_change(kWorkFolder)) {
        std::string aside;
        tried_while_held([&](DWORD& e) { aside = move_aside(kWorkFolder, e); return !aside.empty(); }, error);
        if (aside.empty())
            return stop(held_message(error,
                                     {"A folder C:\\DUV that DUV did not make is in the way of its working "
                                      "folder, and it could not be moved aside (Windows error " +
                                          std::to_string(error) + ").",
                                      "Close what uses it, or move or rename C:\\DUV, then run DUV again."}),
                        silent);
        say("The folder C:\\DUV was not made by DUV; it was moved to " + aside + " with everything in it.");
        moved.work = aside;
        work = Entry::none;
    }
    if (work == Entry::none &&
        !tried_while_held([&](DWORD& e) { bool made = CreateDirectoryA(kWorkFolder, &sd.sa);
                                          e = GetLastError(); return made; }, error)) {
        // A folder being deleted while a program still holds it cannot be made anew.
        return stop(held_message(error, {"DUV keeps its logs in the folder C:\\DUV, but that folder could not "
                                         "be made.",
                                         "Make sure drive C: can be written to, then run DUV again."}),
                    silent);
    }

    // A mark an earlier run's script left must not speak for this run.
    delete_plain_file(kEndMark);

    if (!make_private_folder(error))
        return stop(held_message(error, {"DUV could not make its private folder " + std::string(kPrivateFolder) +
                                             " or write its tool there" +
                                             " (Windows error " + std::to_string(error) + ").",
                                         "Restart Windows, then run DUV again."}),
                    silent);

    if (!make_quarantine(error))
        return stop(held_message(error, {"DUV could not make its quarantine " + std::string(kQuarantineFolder) +
                                             " (Windows error " + std::to_string(error) + ").",
                                         "Restart Windows, then run DUV again."}),
                    silent);

    if (!write_script(sd))
        return stop({"DUV could not write its script file " + std::string(kBatchPath) + ".",
                     "Make sure drive C: can be written to and nothing else is named C:\\DUV.dat or "
                     "C:\\DUV.bat, then run DUV again."}, silent);
    return 0;
}

namespace {

// The files of FOLDER and below (the folder itself first), never entering a
// link; at most LIMIT names.
void files_below(const std::wstring& folder, std::vector<std::wstring>& out, size_t limit) {
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = d.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            files_below(path, out, limit);
        else
            out.push_back(path);
    } while (out.size() < limit && FindNextFileW(h, &d));
    FindClose(h);
}

std::string narrow(const wchar_t* w) {
    int n = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return "";
    std::string s(n - 1, '\0');
    WideCharToMultiByte(CP_ACP, 0, w, -1, &s[0], n, nullptr, nullptr);
    return s;
}

}  // namespace

// The Restart Manager (Vista and later) names the programs that hold files;
// it is loaded from the system folder by its full path, as every library the
// launcher does not import.
std::vector<std::string> programs_holding(const std::string& path) {
    typedef DWORD(WINAPI * StartFn)(DWORD*, DWORD, WCHAR*);
    typedef DWORD(WINAPI * RegisterFn)(DWORD, UINT, LPCWSTR*, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*);
    typedef DWORD(WINAPI * ListFn)(DWORD, UINT*, UINT*, RM_PROCESS_INFO*, DWORD*);
    typedef DWORD(WINAPI * EndFn)(DWORD);
    std::vector<std::string> names;
    HMODULE rm = system_library(L"rstrtmgr.dll");
    if (!rm) return names;
    auto start = reinterpret_cast<StartFn>(reinterpret_cast<void*>(GetProcAddress(rm, "RmStartSession")));
    auto add = reinterpret_cast<RegisterFn>(reinterpret_cast<void*>(GetProcAddress(rm, "RmRegisterResources")));
    auto list = reinterpret_cast<ListFn>(reinterpret_cast<void*>(GetProcAddress(rm, "RmGetList")));
    auto end = reinterpret_cast<EndFn>(reinterpret_cast<void*>(GetProcAddress(rm, "RmEndSession")));
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {0};
    if (start && add && list && end && start(&session, 0, key) == ERROR_SUCCESS) {
        std::vector<std::wstring> files{widen(path)};
        files_below(files[0], files, 2000);
        std::vector<LPCWSTR> pointers;
        for (const std::wstring& f : files) pointers.push_back(f.c_str());
        UINT needed = 0, count = 0;
        DWORD reasons = 0;
        std::vector<RM_PROCESS_INFO> found;
        if (add(session, static_cast<UINT>(pointers.size()), pointers.data(), 0, nullptr, 0, nullptr) ==
            ERROR_SUCCESS) {
            DWORD r = list(session, &needed, &count, nullptr, &reasons);
            for (int tries = 0; r == ERROR_MORE_DATA && tries < 3; ++tries) {
                found.resize(needed);
                count = needed;
                r = list(session, &needed, &count, found.data(), &reasons);
            }
            if (r == ERROR_SUCCESS) found.resize(count);
            else found.clear();
        }
        for (const RM_PROCESS_INFO& p : found) {
            std::string name = narrow(p.strAppName);
            names.push_back((name.empty() ? "a program" : name) + " (process " +
                            std::to_string(p.Process.dwProcessId) + ")");
        }
        end(session);
    }
    FreeLibrary(rm);
    return names;
}

int how_the_script_ended(const std::string& text, const std::string& run) {
    std::string t = text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.pop_back();
    if (run.empty()) return kScriptEndedEarly;
    if (t == run + " complete") return kCompleteRun;
    if (t == run + " restart") return kCompleteRestartNeeded;
    return kScriptEndedEarly;
}

std::string take_the_end_mark() {
    if (entry_at(kEndMark) != Entry::file) return "";
    std::string text;
    HANDLE f = CreateFileA(kEndMark, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        char buffer[256];
        DWORD n = 0;
        if (ReadFile(f, buffer, sizeof buffer, &n, nullptr)) text.assign(buffer, n);
        CloseHandle(f);
    }
    delete_plain_file(kEndMark);
    return text;
}

}  // namespace duv

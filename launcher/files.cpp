// The working folder C:\DUV and the script file: made new with a descriptor
// that lets only administrators and the system change them, never opened
// through a link. Anything in their way that cannot safely be cleared stops
// the run before anything changes.

// launcher.h first: it sets the Windows version the headers describe.
#include "launcher.h"

#include <aclapi.h>
#include <sddl.h>

// The script text, linked in as raw bytes with one zero byte after its end.
extern "C" const char _binary_DUV_txt_start[];

namespace duv {

const char kWorkFolder[] = "C:\\DUV";
const char kScriptPath[] = "C:\\DUV.dat";
const char kBatchPath[] = "C:\\DUV.bat";
// Written by the script before it stops the shell and deleted by its last
// steps, after it has lifted the lock: while it is there, the run is under way
// or did not finish.
const char kUndoFile[] = "C:\\DUV\\EnableTaskManager.bat";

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

// Security attributes holding the protected descriptor; empty when the text
// could not be converted (then nothing is made).
struct Protected {
    SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    Protected() {
        ConvertStringSecurityDescriptorToSecurityDescriptorA(kProtectedSddl, SDDL_REVISION_1,
                                                             &sa.lpSecurityDescriptor, nullptr);
    }
    ~Protected() { LocalFree(sa.lpSecurityDescriptor); }
    bool ready() const { return sa.lpSecurityDescriptor != nullptr; }
};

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

// Moves a C:\DUV that the launcher did not make to the first free name
// C:\DUV.1, C:\DUV.2, ...: it may hold the user's own files, so it is never
// emptied or deleted. The move never replaces anything (a name that is taken,
// by a link too, is passed over) and moves a link as a link. Returns the new
// name, or "" when the folder could not be moved (ERROR then says why).
std::string move_aside(DWORD& error) {
    for (unsigned n = 1; n <= 100000; ++n) {
        const std::string aside = std::string(kWorkFolder) + "." + std::to_string(n);
        if (MoveFileExA(kWorkFolder, aside.c_str(), 0)) return aside;
        error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return "";
    }
    return "";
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

Entry entry_at(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? Entry::none : Entry::unknown;
    }
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) return Entry::link;
    return a & FILE_ATTRIBUTE_DIRECTORY ? Entry::folder : Entry::file;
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
int prepare(bool silent, std::string& moved_to) {
    const std::string kScriptRole = "DUV's script file";
    const std::string kFolderRole = "DUV's working folder";
    // Left by an earlier run, a plain file C:\DUV.dat or C:\DUV.bat is ours to
    // replace; anything else there may be someone's and is not touched.
    for (const char* path : {kScriptPath, kBatchPath}) {
        Entry e = entry_at(path);
        if (e != Entry::none && e != Entry::file) return stop(in_the_way(path, e, kScriptRole), silent);
    }
    Entry work = entry_at(kWorkFolder);
    if (work != Entry::none && work != Entry::folder) {
        std::vector<std::string> lines = in_the_way(kWorkFolder, work, kFolderRole + " (DUV keeps its logs there)");
        return stop(lines, silent);
    }
    Protected sd;
    if (!sd.ready()) return stop({"Windows could not make the protection of DUV's files."}, silent);

    for (const char* path : {kScriptPath, kBatchPath})
        if (!delete_plain_file(path))
            return stop({"The file " + std::string(path) + " left by an earlier run could not be deleted.",
                         "Delete it as an administrator, then run DUV again."}, silent);

    // A C:\DUV that only administrators can change is the one an earlier run
    // made: nobody else can have put anything (a link, say) into it. Its logs
    // and undo tools stay until the script, once its countdown has run out,
    // empties it; a run closed before then leaves them. Any other C:\DUV may
    // be a user's, and is moved aside whole.
    if (work == Entry::folder && !only_administrators_can_change(kWorkFolder)) {
        DWORD error = 0;
        const std::string aside = move_aside(error);
        if (aside.empty())
            return stop({"A folder C:\\DUV that DUV did not make is in the way of its working folder, and it "
                         "could not be moved aside (Windows error " + std::to_string(error) + ").",
                         "Close what uses it, or move or rename C:\\DUV, then run DUV again."},
                        silent);
        say("The folder C:\\DUV was not made by DUV; it was moved to " + aside + " with everything in it.");
        moved_to = aside;
        work = Entry::none;
    }
    if (work == Entry::none && !CreateDirectoryA(kWorkFolder, &sd.sa))
        return stop({"DUV keeps its logs in the folder C:\\DUV, but that folder could not be made.",
                     "Make sure drive C: can be written to, then run DUV again."}, silent);

    if (!write_script(sd))
        return stop({"DUV could not write its script file " + std::string(kBatchPath) + ".",
                     "Make sure drive C: can be written to and nothing else is named C:\\DUV.dat or "
                     "C:\\DUV.bat, then run DUV again."}, silent);
    return 0;
}

}  // namespace duv

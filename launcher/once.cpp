// One run at a time, and the rights a run needs.
//
// Two runs at once undo each other: the second deletes the running script
// file and empties C:\DUV under the first, whose lookups then find nothing. A
// deployment engine's retry after a failure code, or a second double-click,
// is exactly when that happens. So a run holds a named object for as long as
// its script runs, and a run that finds it held changes nothing.
//
// The object is a section (a file mapping backed by the paging file, one
// byte) named in the global namespace:
//   - Global: a deployment runs as SYSTEM in session 0 and a technician in
//     session 1 or later; both must meet the same name.
//   - A section, and not an event or a mutex: Windows lets a program of a
//     session other than 0 make a section in the global namespace only with
//     the privilege to create global objects, which administrators, services
//     and SYSTEM hold and standard users do not. An event of that name any
//     user could make first, and so refuse every later run.
//   - Its descriptor gives Administrators and SYSTEM full control and nobody
//     else anything, with Administrators its owner: nobody else can open it to
//     keep it alive, or make it stand for a run.
//   - An object of that name that is there already is a run's only when it is
//     owned by Administrators or SYSTEM (a user's own program in session 0, a
//     task stored with the user's password, say, can make a section there,
//     but never owned by Administrators); one owned by anyone else, of
//     another kind, or that this run cannot open, is someone else's: the run
//     stops and says so, since waiting would not help.
// A private namespace with an Administrators boundary would keep users out as
// well, but it is looked up only while the process that made it keeps it
// open: a run whose launcher was ended would no longer be found.
//
// The object lasts while any handle to it is open. The launcher's handle is
// not inheritable, and the interpreter gets a copy of its own before it runs
// (start's GIVE), again not inheritable: if the launcher is ended from
// outside, the script still holds the run until its end, while nothing the
// script starts (the desktop, Notepad, a program run with start) ever holds
// it, or the lock would outlive the run.

// launcher.h first: it sets the Windows version the headers describe.
#include "launcher.h"

#include <aclapi.h>
#include <sddl.h>

namespace duv {

const wchar_t kRunObjectName[] = L"Global\\Virelane.DUV.Run";

namespace {

//   O:BA              owner BUILTIN\Administrators
//   D:P               a protected DACL, nothing inherited
//   (A;;GA;;;BA)      generic all to Administrators
//   (A;;GA;;;SY)      generic all to Local System
const char kRunObjectSddl[] = "O:BAD:P(A;;GA;;;BA)(A;;GA;;;SY)";
const char kRunObjectSddlNoOwner[] = "D:P(A;;GA;;;BA)(A;;GA;;;SY)";

bool is_admin_or_system(PSID sid) {
    return sid && (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid));
}

HANDLE make_section(const char* sddl, DWORD& error) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sa.lpSecurityDescriptor,
                                                              nullptr)) {
        error = GetLastError();
        return nullptr;
    }
    HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE, 0, 1, kRunObjectName);
    error = GetLastError();
    LocalFree(sa.lpSecurityDescriptor);
    return h;
}

}  // namespace

bool may_run(bool admin_enabled) {
    return admin_enabled;
}

bool has_administrator_rights() {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    BOOL member = FALSE;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size)) return false;
    // Of the primary token: a group there for denying only is no membership.
    if (!CheckTokenMembership(nullptr, sid, &member)) return false;
    return may_run(member != FALSE);
}

Hold judge_existing(bool opened, bool owner_admin) {
    if (!opened) return Hold::someone_else;
    return owner_admin ? Hold::under_way : Hold::someone_else;
}

Hold take_the_run(HANDLE& handle) {
    handle = nullptr;
    DWORD error = 0;
    HANDLE h = make_section(kRunObjectSddl, error);
    // A token that may not name Administrators its objects' owner: Windows
    // gives an elevated administrator's objects that owner anyway.
    if (!h && error == ERROR_INVALID_OWNER) h = make_section(kRunObjectSddlNoOwner, error);
    if (!h) {
        // There, but not to be opened by this run (another kind of object of
        // that name, or a descriptor that keeps administrators out).
        if (error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE || error == ERROR_ALREADY_EXISTS)
            return judge_existing(false, false);
        return Hold::failed;
    }
    if (error != ERROR_ALREADY_EXISTS) {
        handle = h;
        return Hold::taken;
    }
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    const bool read = GetSecurityInfo(h, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                      nullptr, &sd) == ERROR_SUCCESS;
    const Hold hold = judge_existing(true, read && is_admin_or_system(owner));
    if (sd) LocalFree(sd);
    CloseHandle(h);
    return hold;
}

bool run_under_way() {
    HANDLE h = OpenFileMappingW(FILE_MAP_READ | READ_CONTROL, FALSE, kRunObjectName);
    if (!h) return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    const bool ours = GetSecurityInfo(h, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                      nullptr, &sd) == ERROR_SUCCESS && is_admin_or_system(owner);
    if (sd) LocalFree(sd);
    CloseHandle(h);
    return ours;
}

}  // namespace duv

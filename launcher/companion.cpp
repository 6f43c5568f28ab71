// The maker's companion tool C:\HOB\HOB.exe. Its presence alone makes a run
// zero-touch and skips the countdown; but the script runs its files (the
// hand-over) and spares its process (the sweep) with administrator rights
// only when nobody but administrators can change it. When someone else can,
// the verdict says which object gives which account which right, so that
// the log can say what the companion tool's installer has to set.
#include "launcher.h"

#include <aclapi.h>
#include <sddl.h>

namespace duv {

namespace {

bool is_sid(PSID sid, WELL_KNOWN_SID_TYPE type) {
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof buffer;
    return sid && CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer);
}

bool administrators_or_system(PSID sid) {
    return is_sid(sid, WinBuiltinAdministratorsSid) || is_sid(sid, WinLocalSystemSid);
}

// DOMAIN\name as Windows names the account, or its SID where it has no name.
std::string account_name(PSID sid) {
    char name[256], domain[256];
    DWORD n = sizeof name, d = sizeof domain;
    SID_NAME_USE use;
    if (LookupAccountSidA(nullptr, sid, name, &n, domain, &d, &use))
        return d > 0 && domain[0] ? std::string(domain) + "\\" + name : std::string(name);
    char* text = nullptr;
    std::string s = "an unknown account";
    if (ConvertSidToStringSidA(sid, &text)) {
        s = text;
        LocalFree(text);
    }
    return s;
}

// The rights that change an object or what is in it, by the names the
// security dialogs use.
const struct {
    DWORD bit;
    const char* name;
} kChangeRights[] = {
    {GENERIC_ALL, "full control"},
    {GENERIC_WRITE, "write"},
    {FILE_WRITE_DATA, "write data or create files"},
    {FILE_APPEND_DATA, "append data or create folders"},
    {FILE_WRITE_EA, "write extended attributes"},
    {FILE_WRITE_ATTRIBUTES, "write attributes"},
    {FILE_DELETE_CHILD, "delete subfolders and files"},
    {DELETE, "delete"},
    {WRITE_DAC, "change permissions"},
    {WRITE_OWNER, "take ownership"},
};

}  // namespace

std::string who_else_can_change(const std::string& object, PSECURITY_DESCRIPTOR sd) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE, present = FALSE;
    PACL dacl = nullptr;
    if (!sd || !GetSecurityDescriptorOwner(sd, &owner, &defaulted) ||
        !GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted))
        return "Windows could not read who may change " + object;
    // The owner may always change the permissions.
    if (!owner) return object + " has no owner, so anyone may take it";
    if (!administrators_or_system(owner))
        return object + " is owned by " + account_name(owner) + ", who may change its permissions";
    if (!present || !dacl) return object + " has no permissions at all: everyone has full control";
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* ace = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)))
            return "Windows could not read the permissions of " + object;
        if (ace->AceType == ACCESS_DENIED_ACE_TYPE || (ace->AceFlags & INHERIT_ONLY_ACE)) continue;
        // An entry this check does not read (an object or callback entry)
        // counts as one that may give a right.
        if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return object + " holds a permission entry of a kind DUV does not read (type " +
                   std::to_string(ace->AceType) + ")";
        auto allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID who = &allowed->SidStart;
        if (administrators_or_system(who)) continue;
        std::string rights;
        for (const auto& r : kChangeRights)
            if (allowed->Mask & r.bit) rights += (rights.empty() ? "" : ", ") + std::string(r.name);
        if (!rights.empty()) return object + " gives " + account_name(who) + " the right: " + rights;
    }
    return "";
}

namespace {

// What lets someone else change the file or folder at PATH; "" when only
// administrators can.
std::string who_else_can_change_path(const std::string& path) {
    Entry e = entry_at(path);
    if (e == Entry::link) return path + " is a link";
    if (e != Entry::file && e != Entry::folder) return "Windows could not read " + path;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr, &sd) != ERROR_SUCCESS)
        return "Windows could not read who may change " + path;
    std::string why = who_else_can_change(path, sd);
    LocalFree(sd);
    return why;
}

}  // namespace

CompanionVerdict companion_tool_verdict() {
    CompanionVerdict v;
    if (entry_at("C:\\HOB\\HOB.exe") != Entry::file) return v;
    std::vector<std::string> objects = {"C:\\HOB", "C:\\HOB\\HOB.exe"};
    // The script makes C:\HOB\Progs when it is missing (it then takes the
    // descriptor of C:\HOB); one that is there must be as safe.
    if (entry_at("C:\\HOB\\Progs") != Entry::none) objects.push_back("C:\\HOB\\Progs");
    for (const std::string& object : objects) {
        v.why = who_else_can_change_path(object);
        if (!v.why.empty()) break;
    }
    v.verdict = v.why.empty() ? "trusted" : "untrusted";
    return v;
}

}  // namespace duv

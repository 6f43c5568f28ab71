// The maker's companion tool C:\HOB\HOB.exe: the script runs its files and
// spares its process with administrator rights only when the launcher finds
// that nobody but administrators can change it.
#include "launcher.h"

namespace duv {

std::string companion_tool_verdict() {
    if (entry_at("C:\\HOB\\HOB.exe") != Entry::file) return "";
    bool trusted = only_administrators_can_change("C:\\HOB") &&
                   only_administrators_can_change("C:\\HOB\\HOB.exe");
    // The script makes C:\HOB\Progs when it is missing (it then takes the
    // descriptor of C:\HOB); one that is there must be as safe.
    Entry progs = entry_at("C:\\HOB\\Progs");
    if (progs != Entry::none) trusted = trusted && only_administrators_can_change("C:\\HOB\\Progs");
    return trusted ? "trusted" : "untrusted";
}

}  // namespace duv

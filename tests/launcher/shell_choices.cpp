// Prints the launcher's decisions about the shell and the companion tool for
// facts a test chooses: the ones a simulated machine cannot show (sessions,
// other accounts, SYSTEM, descriptors other than its own).
//
//   shell_choices shells SESSION ID:SESSION:IMAGE:WINDOW...
//       IMAGE 1: the Windows folder's explorer.exe; WINDOW 1: owns the shell
//       window. Prints "end=ID spare=ID ID ...".
//   shell_choices start FACT...
//       FACT among desktop runs shell-token session-token same-user linked
//       logon-service assign-primary (what is not named is false). Prints
//       "start" or "leave", then the ways to try, in order.
//   shell_choices who OBJECT SDDL
//       Prints what in the descriptor lets others change OBJECT, or "only
//       administrators".
//   shell_choices logs FACT... [interactive]
//       The same facts; prints "show" or "leave", then the tokens to show an
//       interactive run's logs with, in order.
//   shell_choices rights admin|none
//       Prints "run" or "refuse" for a token whose Administrators group is
//       enabled, or that has none (a standard user, a filtered token).
//   shell_choices found opened|unopened admin-owner|other-owner
//       How a run judges an object of its run's name that is there already.
//   shell_choices private
//       Reads the private folder's descriptor as Windows does: its owner,
//       whether it is protected, and each account it lets read.
//   shell_choices here
//       Prints this process's session.
#include "launcher.h"

#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The launcher's embedded script and tool, which these decisions never read.
extern "C" const char _binary_DUV_txt_start[] = "";
extern "C" const char _binary_DUVTool_exe_start[] = "";
extern "C" const char _binary_DUVTool_exe_end[] = "";

int main(int argc, char* argv[]) {
    if (argc < 2) return 2;
    const std::string what = argv[1];
    if (what == "shells" && argc >= 3) {
        std::vector<duv::RunningShell> running;
        for (int i = 3; i < argc; ++i) {
            unsigned long id = 0, session = 0;
            int image = 0, window = 0;
            if (std::sscanf(argv[i], "%lu:%lu:%d:%d", &id, &session, &image, &window) != 4) return 2;
            duv::RunningShell s;
            s.id = id;
            s.session = session;
            s.windows_image = image != 0;
            s.owns_shell_window = window != 0;
            running.push_back(s);
        }
        duv::ShellChoice c = duv::choose_shells(std::strtoul(argv[2], nullptr, 10), running);
        std::printf("end=%lu spare=", static_cast<unsigned long>(c.end));
        const char* blank = "";
        for (DWORD id : c.spare) {
            std::printf("%s%lu", blank, static_cast<unsigned long>(id));
            blank = " ";
        }
        std::printf("\n");
        return 0;
    }
    if (what == "start" || what == "logs") {
        duv::ShellFacts f;
        f.desktop_session = f.logon_service = false;
        bool interactive = false;
        for (int i = 2; i < argc; ++i) {
            const std::string fact = argv[i];
            if (fact == "interactive") {
                interactive = true;
                continue;
            }
            if (fact == "desktop") f.desktop_session = true;
            else if (fact == "runs") f.shell_runs = true;
            else if (fact == "shell-token") f.shell_token = true;
            else if (fact == "session-token") f.session_token = true;
            else if (fact == "same-user") f.desktop_is_run_user = true;
            else if (fact == "linked") f.linked_token = true;
            else if (fact == "logon-service") f.logon_service = true;
            else if (fact == "assign-primary") f.assign_primary = true;
            else return 2;
        }
        duv::ShellPlan plan = what == "logs" ? duv::plan_showing_logs(f, interactive) : duv::plan_shell_start(f);
        std::printf("%s", plan.start ? (what == "logs" ? "show" : "start") : "leave");
        for (duv::ShellWay way : plan.ways) std::printf(" %s", duv::way_name(way));
        std::printf("\n");
        return 0;
    }
    if (what == "who" && argc == 4) {
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(argv[3], SDDL_REVISION_1, &sd, nullptr)) return 3;
        const std::string why = duv::who_else_can_change(argv[2], sd);
        LocalFree(sd);
        std::printf("%s\n", why.empty() ? "only administrators" : why.c_str());
        return 0;
    }
    if (what == "rights" && argc == 3) {
        std::printf("%s\n", duv::may_run(std::string(argv[2]) == "admin") ? "run" : "refuse");
        return 0;
    }
    if (what == "found" && argc == 4) {
        const duv::Hold h = duv::judge_existing(std::string(argv[2]) == "opened",
                                                std::string(argv[3]) == "admin-owner");
        std::printf("%s\n", h == duv::Hold::under_way ? "under-way" : h == duv::Hold::someone_else
                                                                        ? "someone-else" : "taken");
        return 0;
    }
    if (what == "private") {
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(duv::kPrivateSddl, SDDL_REVISION_1, &sd,
                                                                  nullptr))
            return 3;
        PSID owner = nullptr;
        BOOL defaulted = FALSE, present = FALSE;
        PACL dacl = nullptr;
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        GetSecurityDescriptorOwner(sd, &owner, &defaulted);
        GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
        GetSecurityDescriptorControl(sd, &control, &revision);
        auto name = [](PSID sid) {
            char* text = nullptr;
            std::string s = "none";
            if (sid && ConvertSidToStringSidA(sid, &text)) {
                s = text;
                LocalFree(text);
            }
            return s;
        };
        std::printf("owner=%s protected=%s readers=", name(owner).c_str(),
                    (control & SE_DACL_PROTECTED) ? "yes" : "no");
        const char* blank = "";
        for (DWORD i = 0; present && dacl && i < dacl->AceCount; ++i) {
            ACE_HEADER* ace = nullptr;
            if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)) || ace->AceType != ACCESS_ALLOWED_ACE_TYPE)
                continue;
            auto allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
            GENERIC_MAPPING files = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
            ACCESS_MASK mask = allowed->Mask;
            MapGenericMask(&mask, &files);
            if (mask & (FILE_READ_DATA | FILE_LIST_DIRECTORY)) {
                std::printf("%s%s", blank, name(&allowed->SidStart).c_str());
                blank = " ";
            }
        }
        std::printf("\n");
        LocalFree(sd);
        return 0;
    }
    if (what == "here") {
        std::printf("session=%lu\n", static_cast<unsigned long>(duv::own_session()));
        return 0;
    }
    return 2;
}

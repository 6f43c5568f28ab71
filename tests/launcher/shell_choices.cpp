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
    if (what == "start") {
        duv::ShellFacts f;
        f.desktop_session = f.logon_service = false;
        for (int i = 2; i < argc; ++i) {
            const std::string fact = argv[i];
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
        duv::ShellPlan plan = duv::plan_shell_start(f);
        std::printf("%s", plan.start ? "start" : "leave");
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
    if (what == "here") {
        std::printf("session=%lu\n", static_cast<unsigned long>(duv::own_session()));
        return 0;
    }
    return 2;
}

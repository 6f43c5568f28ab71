// DUVTool.exe: the program DUV.exe carries for the steps a batch line cannot
// take safely (acting through a handle on what it has checked). It runs only
// from the launcher's private folder, called by the script with one verb.
// tool.h says which file does which job.
#include "tool.h"

#include <algorithm>
#include <cstring>

// Arguments reach main exactly as typed: no wildcard expansion.
extern "C" {
int _dowildcard = 0;
}

int main(int argc, char* argv[]) {
    // Before anything can load a library: only from the system folder.
    duv::restrict_library_search();
    if (argc >= 2 && std::strcmp(argv[1], "sweep") == 0) return duvtool::sweep(argc - 2, argv + 2);
    if (argc == 2 && std::strcmp(argv[1], "desktop") == 0) return duvtool::desktop();
    // The remover's verbs read their arguments in Unicode: a path or a name
    // that went through a code page would name another object. Several steps
    // may share one start, each after a --then: a program start is the dearest
    // thing the run does, and the passes of a section follow one another.
    if (argc >= 2) {
        std::vector<std::wstring> args = duvtool::wide_arguments();
        if (args.size() >= 2) {
            args.erase(args.begin());
            if (args[0] == L"begin" && args.size() == 1) return duvtool::begin();
            if (args[0] == L"restore") return duvtool::restore(std::vector<std::wstring>(args.begin() + 1, args.end()));
            std::vector<std::vector<std::wstring>> steps(1);
            for (const std::wstring& a : args) {
                if (a == L"--then") steps.emplace_back();
                else steps.back().push_back(a);
            }
            int worst = 0;
            bool known = true;
            for (const auto& step : steps) known = known && !step.empty() && duvtool::step_known(step[0]);
            if (known) {
                for (const auto& step : steps)
                    worst = std::max(worst, duvtool::run_step(step[0], std::vector<std::wstring>(step.begin() + 1, step.end())));
                return worst;
            }
        }
    }
    duv::say("DUVTool is a part of DUV.exe; it is not run on its own.");
    return 2;
}

namespace duvtool {

bool step_known(const std::wstring& verb) {
    for (const wchar_t* v : {L"folders", L"empty", L"remove", L"shortcuts", L"save", L"copy", L"write", L"record", L"say"})
        if (verb == v) return true;
    return false;
}

int run_step(const std::wstring& verb, const std::vector<std::wstring>& given) {
    // --skip-if NAME / --skip-unless NAME: the step is left out when the
    // script's variable NAME is defined / is not (a test the script made
    // before the chain, as its own if defined would).
    std::vector<std::wstring> args;
    for (size_t i = 0; i < given.size(); ++i) {
        const bool skip_if = given[i] == L"--skip-if", skip_unless = given[i] == L"--skip-unless";
        if ((skip_if || skip_unless) && i + 1 < given.size()) {
            const bool defined = GetEnvironmentVariableW(given[++i].c_str(), nullptr, 0) > 0;
            if (defined == skip_if) return 0;
            continue;
        }
        args.push_back(given[i]);
    }
    if (verb == L"folders") return folders_verb(args);
    if (verb == L"empty") return empty_verb(args);
    if (verb == L"remove") return remove_verb(args);
    if (verb == L"shortcuts") return shortcuts_verb(args);
    if (verb == L"save") return save_verb(args);
    if (verb == L"copy") return copy_verb(args);
    if (verb == L"write") return write_verb(args);
    if (verb == L"record") return record_verb(args);
    if (verb == L"say") {
        // A line of the console's, between the steps it stands between.
        std::wstring line;
        for (const std::wstring& a : args) line += (line.empty() ? L"" : L" ") + a;
        duv::say(wide_to_utf8(line));
        return 0;
    }
    return 2;
}

}  // namespace duvtool

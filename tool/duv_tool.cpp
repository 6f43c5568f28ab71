// DUVTool.exe: the program DUV.exe carries for the steps a batch line cannot
// take safely (acting through a handle on what it has checked). It runs only
// from the launcher's private folder, called by the script with one verb.
// tool.h says which file does which job.
#include "tool.h"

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
    // that went through a code page would name another object.
    if (argc >= 2) {
        std::vector<std::wstring> args = duvtool::wide_arguments();
        if (args.size() >= 2) {
            const std::wstring verb = args[1];
            args.erase(args.begin(), args.begin() + 2);
            if (verb == L"begin" && args.empty()) return duvtool::begin();
            if (verb == L"folders") return duvtool::folders_verb(args);
            if (verb == L"empty") return duvtool::empty_verb(args);
            if (verb == L"remove") return duvtool::remove_verb(args);
            if (verb == L"save") return duvtool::save_verb(args);
            if (verb == L"copy") return duvtool::copy_verb(args);
            if (verb == L"record") return duvtool::record_verb(args);
            if (verb == L"restore") return duvtool::restore(args);
        }
    }
    duv::say("DUVTool is a part of DUV.exe; it is not run on its own.");
    return 2;
}

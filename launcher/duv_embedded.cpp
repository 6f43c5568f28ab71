// DUV launcher: checks its own name and options, writes the cleaning script it
// carries to C:\DUV.dat, runs it as C:\DUV.bat through cmd.exe and removes it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include <windows.h>

#include "duv_values.h"

#ifndef DUV_ADDRESS
#error "DUV_ADDRESS must be defined by the build (script/values.txt)"
#endif

// The script text, linked in as raw bytes with one zero byte after its end.
extern "C" const char _binary_DUV_txt_start[];

// Arguments reach main exactly as typed: no wildcard expansion by the runtime,
// so "/?" is always the help option whatever the current folder holds.
extern "C" {
int _dowildcard = 0;
}

namespace {

const char kScriptPath[] = "C:\\DUV.dat";
const char kBatchPath[] = "C:\\DUV.bat";

void say(const std::string& line) {
    std::cout << line << std::endl;
}

// The script switches the console's code page while it reads its catalogues
// and switches it back before it ends; a script that ends early (stopped with
// Ctrl+C, say) leaves it switched. The user's code pages are taken before the
// script runs and put back after it; 0 means there is no console.
struct CodePages {
    UINT input = GetConsoleCP();
    UINT output = GetConsoleOutputCP();
};

void restore(const CodePages& user) {
    if (user.input != 0 && GetConsoleCP() != user.input) SetConsoleCP(user.input);
    if (user.output != 0 && GetConsoleOutputCP() != user.output) SetConsoleOutputCP(user.output);
}

}  // namespace

void run_silent() {
    std::system("cmd.exe /c C:\\DUV.bat /s");
}

void run_non_silent() {
    std::system("cmd.exe /c C:\\DUV.bat /5");
}

int main(int argc, char* argv[]) {
    const std::string name = argc > 0 && argv[0] ? argv[0] : "";
    if (name.find("DUV.exe") == std::string::npos &&
        name.find("duv.exe") == std::string::npos) {
        say(name);
        say("Error: The Virelane Removal Tool doesn't work correctly if it is renamed. "
            "Please rename the program to 'DUV.exe'");
        say("Press CTRL+C to exit");
        std::string word;
        std::cin >> word;
        return 1;
    }

    bool silent = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "/s" || arg == "/S") silent = true;
        if (arg == "/?" || arg == "/help") {
            say("The Virelane Removal Tool | " DUV_ADDRESS);
            say("");
            say("Usage: DUV.exe [/s] [/?] [/help]");
            say("Caution! DUV is powerful and should be used with care!");
            return 0;
        }
    }

    {
        std::ofstream out(kScriptPath);
        out << _binary_DUV_txt_start;
    }

    // A C:\DUV.bat left by an earlier run would block the rename and be run in
    // place of this script; clear it first, and never run a file we did not write.
    std::remove(kBatchPath);
    if (std::rename(kScriptPath, kBatchPath) == 0) {
        const CodePages user;
        if (silent)
            run_silent();
        else
            run_non_silent();
        restore(user);
    }

    std::rename(kBatchPath, kScriptPath);
    std::remove(kScriptPath);
    return 0;
}

// Prints the launcher's decisions on the running user's folders for inputs a
// test chooses, one per argument pair, each "yes" or "no" on a line:
//
//   folder_rules link TAG            a reparse tag (hexadecimal) makes a link
//   folder_rules path TEXT           TEXT is a plain full path
//   folder_rules temp STANDARD TEXT  TEXT may stand for the temporary folder
//   folder_rules moved PROFILE NAME PATH
//                                    the application data NAME at PATH gets
//                                    folder passes of its own
#include "launcher.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
    if (argc < 3) return 2;
    const std::string what = argv[1];
    bool answer = false;
    if (what == "link") {
        answer = duv::tag_is_link(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 16)));
    } else if (what == "path") {
        answer = duv::is_full_path(duv::widen(argv[2]));
    } else if (what == "moved" && argc > 4) {
        duv::UserFolder f{duv::widen(argv[3]), duv::widen(argv[4]), L"", L"", false};
        answer = duv::moved_from_profile(duv::widen(argv[2]), f);
    } else if (what == "temp" && argc > 3) {
        answer = duv::temp_fits(duv::widen(argv[2]), duv::widen(argv[3]));
    } else {
        return 2;
    }
    std::printf("%s\n", answer ? "yes" : "no");
    return 0;
}

// Prints the processes parent_chain names for a table of processes a test
// chooses (ids are reused, processes end, some cannot be read): the ids the
// script is told never to end, as the launcher decides them.
//
//   parent_chain SELF ID:PARENT:STARTED...
//
// STARTED is when the process started (0: it could not be read). The chain is
// written as decimal ids separated by blanks, nearest first.
#include "launcher.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: parent_chain SELF ID:PARENT:STARTED...\n");
        return 2;
    }
    std::map<DWORD, duv::ProcessRecord> table;
    for (int i = 2; i < argc; ++i) {
        unsigned long id = 0, parent = 0;
        unsigned long long started = 0;
        if (std::sscanf(argv[i], "%lu:%lu:%llu", &id, &parent, &started) != 3) return 2;
        duv::ProcessRecord r;
        r.parent = parent;
        r.started = started;
        table[id] = r;
    }
    const char* blank = "";
    for (DWORD id : duv::parent_chain(std::strtoul(argv[1], nullptr, 10), table)) {
        std::printf("%s%lu", blank, static_cast<unsigned long>(id));
        blank = " ";
    }
    std::printf("\n");
    return 0;
}

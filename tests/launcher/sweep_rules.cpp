// Prints the sweep's decision for each process a test describes, with the
// identities of the folders of the machine it runs in, read as the sweep
// reads them: what a test cannot start there (a process that denies the read
// of its image, one Windows protects) is given as a fact.
//
//   sweep_rules LIST HOB KEEP ROW...
//       LIST the protected names' file as the script writes it ("PLACE NAME"
//       lines); HOB the launcher's verdict on the companion tool; KEEP the
//       ids never ended, blank-separated. ROW is ID|NAME|IMAGE[|FACT]...,
//       FACT "unreadable" (its image could not be read) or "protected"
//       (Windows protects it). Prints each row's verdict, blank-separated.
#include "tool.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc < 4) return 2;
    duvtool::SweepRules rules;
    HANDLE f = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 2;
    char buffer[8192];
    DWORD n = 0;
    ReadFile(f, buffer, sizeof buffer, &n, nullptr);
    CloseHandle(f);
    if (!duvtool::read_protected(duv::widen(std::string(buffer, n)), rules)) {
        std::printf("unreadable list\n");
        return 1;
    }
    rules.companion_trusted = std::string(argv[2]) == "trusted";
    rules.companion = duvtool::identity_of(L"C:\\HOB\\HOB.exe");
    rules.keep = duvtool::ids_of(argv[3]);
    rules.places = duvtool::known_places();
    const char* blank = "";
    for (int i = 4; i < argc; ++i) {
        std::vector<std::string> cells;
        std::string row = argv[i];
        for (size_t at = 0;;) {
            size_t bar = row.find('|', at);
            cells.push_back(row.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
            if (bar == std::string::npos) break;
            at = bar + 1;
        }
        if (cells.size() < 3) return 2;
        duvtool::ProcessFacts p;
        p.id = std::strtoul(cells[0].c_str(), nullptr, 10);
        p.name = duv::widen(cells[1]);
        p.image = duv::widen(cells[2]);
        p.image_read = true;
        for (size_t c = 3; c < cells.size(); ++c) {
            if (cells[c] == "unreadable") p.image_read = false;
            else if (cells[c] == "protected") p.windows_protects = true;
            else return 2;
        }
        if (!p.image_read) p.image.clear();
        p.folder = duvtool::identity_of(duvtool::folder_of(p.image));
        p.file = duvtool::identity_of(p.image);
        std::printf("%s%s", blank, duvtool::verdict_name(duvtool::decide(p, rules)));
        blank = " ";
    }
    std::printf("\n");
    return 0;
}

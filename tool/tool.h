// What the carried tool's files offer one another. DUVTool.exe is written by
// the launcher into its private folder (C:\DUV\Private, which only
// administrators and the system can read) before the script starts; the
// script calls it there by its full path (_DuvTool), one verb at a time:
//   duv_tool.cpp  main: the verbs
//   identity.cpp  what a file or folder is, by volume and file id, never by
//                 its path's text; the folders only administrators change
//   sweep.cpp     "sweep": every other running process, ended by what it is
//   desktop.cpp   "desktop": the desktop back as its user when the launcher
//                 was ended from outside
// The tool shares the launcher's start.cpp (its library search, the system's
// folders) and shell.cpp (how the shell is started as its user).
#pragma once

#include "launcher.h"

namespace duvtool {

// --- identity.cpp ------------------------------------------------------------------------

// What a file or folder is: its volume's serial number and its file id. Two
// paths name one object exactly when their identities are equal, however
// their text differs; KNOWN is false when the object could not be opened.
struct FileId {
    DWORD volume = 0, high = 0, low = 0;
    bool known = false;
};
bool same(const FileId& a, const FileId& b);
// The identity of the object PATH names (a full path as Windows gives it),
// opened as written: through a \\?\ path, so that nothing in it is rewritten
// (C:\Windows.\System32 stays a folder of its own), with a 32-bit program's
// file-system redirection off (System32 is the real one), and the last step
// never followed when it is a link.
FileId identity_of(const std::wstring& path);
// The folder of a full path, and its last component.
std::wstring folder_of(const std::wstring& path);
std::wstring last_part(const std::wstring& path);

// The folders that only administrators can change, by place: "windows" (the
// Windows folder, System32, SysWOW64 and their wbem folders) and
// "media-player" (Windows Media Player in either program-files folder).
typedef std::map<std::string, std::vector<FileId>> Places;
Places known_places();
bool place_is_known(const std::string& place);

// --- sweep.cpp ---------------------------------------------------------------------------

// What the sweep knows of one running process.
struct ProcessFacts {
    DWORD id = 0;
    std::wstring name;               // the image name as the process list shows it
    bool windows_protects = false;   // Windows let it not be opened for ending, or protects it
    bool image_read = false;         // its image path could be read
    std::wstring image;              // that path, as Windows gave it
    FileId folder;                   // the identity of the image's folder
    FileId file;                     // the identity of the image itself
};
// What the sweep spares: the processes by id (the launcher and those that
// started it; the tool itself), the protected names each in the place it
// belongs (compared exactly, letter case included), and the companion tool
// (C:\HOB\HOB.exe) when the launcher found it trusted.
struct SweepRules {
    std::vector<DWORD> keep;
    std::vector<std::pair<std::wstring, std::string>> protected_names;   // name, place
    Places places;
    bool companion_trusted = false;
    FileId companion;
};
enum class Verdict {
    untouchable,        // ids 0 and 4: the system's own, never touched
    kept,               // an id the launcher gave
    windows_own,        // a protected name in its place
    companion,          // the trusted companion tool
    windows_protects,   // a protected name Windows protects: left, and said
    cannot_end,         // any other Windows does not let be ended
    end,
};
Verdict decide(const ProcessFacts& p, const SweepRules& rules);
const char* verdict_name(Verdict v);
// The protected names and their places, from the file the script writes
// (one "PLACE NAME" a line); false when a place is unknown or a line broken.
bool read_protected(const std::wstring& text, SweepRules& rules);
// The ids of a blank-separated list.
std::vector<DWORD> ids_of(const std::string& text);
// sweep LIST HOB KEEP: LIST the protected names' file, HOB the launcher's
// verdict on the companion tool, KEEP the ids never ended.
int sweep(int argc, char* argv[]);

// --- desktop.cpp -------------------------------------------------------------------------

// desktop: when the launcher no longer runs, the shell of this session
// started again as its user.
int desktop();

}  // namespace duvtool

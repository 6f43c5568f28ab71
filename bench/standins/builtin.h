// Passing a call on to the Wine program that a stand-in replaces, for the
// parts of a tool that Wine does well enough (sc query, net start, ...).
#pragma once

#include <string>

namespace bench {

// Runs Wine's own program of this tool (kept by the bench as
// C:\windows\simbench-wine-<tool>.exe) with this program's arguments and
// standard handles, waits for it and returns its exit code.
int run_builtin();

}  // namespace bench

// The door program from its command line to its exit status, the same on
// every platform: options, drop file, set-up, the host, the door, and what
// the sysop is told. The platform supplies only its host and its sinks.
#pragma once

#include "host/platform.h"

namespace gag {

/// Exit status of a run that failed on its own account (out of memory, an internal error).
inline constexpr int kFailedRunStatus = 1;

/// Runs the door for `argv` on `platform`: 0 for every run, 2 for one refused before anything
/// was drawn, kFailedRunStatus for one that failed; `version` is what --version names.
int runDoorProgram(int argc, const char* const* argv, Platform& platform, const char* version);

}  // namespace gag

// The door's entry routine: start-up, the joke, the closing animation.
#pragma once

#include "host/host_services.h"

namespace gag {

/// Runs the door for the command line `argv` (entry 0 the program name); always returns 0.
int runGagSpinner(HostServices& host, int argc, const char* const* argv);

}  // namespace gag

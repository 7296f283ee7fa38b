// What this process's console and handles are, for the set-up decision.
#pragma once

#include "launch/door_setup.h"

namespace gag {

/// Probes this process's standard handles and the console's code page.
Surroundings probeSurroundings();

}  // namespace gag

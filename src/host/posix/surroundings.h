// What this process's descriptors and locale are, for the set-up decision.
#pragma once

#include "launch/door_setup.h"

namespace gag {

/// Probes this process's descriptors and locale.
Surroundings probeSurroundings();

}  // namespace gag

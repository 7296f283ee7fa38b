// When a run's limits run out: the caller's idle limit and time limit, in the
// host's milliseconds, the same on every platform.
#pragma once

#include <cstdint>
#include <optional>

#include "host/end_reason.h"
#include "launch/door_setup.h"

namespace gag {

/// The first moment a limit of `setup` is up, for a run started at `startedAt` whose last
/// input came at `lastInputAt`; INT64_MAX when no limit applies.
int64_t nextLimitAt(const DoorSetup& setup, int64_t startedAt, int64_t lastInputAt);

/// The limit that is up at `now`, the time limit before the idle limit; nullopt while none is.
std::optional<EndReason> limitReached(const DoorSetup& setup, int64_t startedAt,
                                      int64_t lastInputAt, int64_t now);

}  // namespace gag

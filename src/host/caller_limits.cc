/*
 * Turns the optional limits into absolute moments in milliseconds and compares them with the
 * current time; both public functions take the time limit from one helper, so they agree on when
 * it is up.
 */
#include "host/caller_limits.h"

#include <algorithm>

namespace gag {

namespace {

std::optional<int64_t> timeUpAt(const DoorSetup& setup, int64_t startedAt) {
  if (!setup.timeLimitMinutes) return std::nullopt;
  // The int64_t factor makes the product 64-bit: 36000 minutes is 2160000000 ms, past a 32-bit
  // int.
  return startedAt + *setup.timeLimitMinutes * int64_t{60000};
}

}  // namespace

int64_t nextLimitAt(const DoorSetup& setup, int64_t startedAt, int64_t lastInputAt) {
  int64_t at = INT64_MAX;
  if (setup.idleLimitSeconds)
    at = std::min(at, lastInputAt + *setup.idleLimitSeconds * int64_t{1000});
  if (const auto timeUp = timeUpAt(setup, startedAt)) at = std::min(at, *timeUp);
  return at;
}

std::optional<EndReason> limitReached(const DoorSetup& setup, int64_t startedAt,
                                      int64_t lastInputAt, int64_t now) {
  if (now < nextLimitAt(setup, startedAt, lastInputAt)) return std::nullopt;
  const auto timeUp = timeUpAt(setup, startedAt);
  // Some limit is up by here, so if the time limit is not, the idle limit is.
  return timeUp && now >= *timeUp ? EndReason::kTimeLimit : EndReason::kIdleLimit;
}

}  // namespace gag

// The clock every deadline of the POSIX host is measured on.
#pragma once

#include <time.h>

#include <cstdint>

namespace gag {

/// The monotonic clock in milliseconds.
inline int64_t monotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace gag

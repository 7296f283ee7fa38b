// The door's pseudo-random generator: the classic 32-bit linear congruential
// generator of the DOS compilers, so that one seed picks the same joke on
// every platform and every build.
#pragma once

#include <cstdint>

namespace gag {

class LinearCongruential {
 public:
  /// Restarts the sequence from `seed`.
  void seed(uint16_t seed) { state_ = seed; }
  /// Next value, from 0 to 32767.
  int16_t next() {
    state_ = state_ * 22695477u + 1u;
    return static_cast<int16_t>((state_ >> 16) & 0x7fffu);
  }

 private:
  uint32_t state_ = 1;
};

}  // namespace gag

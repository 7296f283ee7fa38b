// Invariant checks for the fuzz targets: a broken one prints what broke and
// aborts, which libFuzzer records as a crash and saves the input for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

/// Aborts with the failed condition and its place when `condition` is false.
#define FUZZ_CHECK(condition)                                                                \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

/// Sizes from 0 to limit - 1 for splitting an input into reads or appends, the same for the same
/// start: a xorshift sequence, so a saved crash input replays the same split.
class ChunkSizes {
 public:
  ChunkSizes(uint32_t start, uint32_t limit) : state_(start), limit_(limit) {}
  std::size_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_ % limit_;
  }

 private:
  uint32_t state_;
  uint32_t limit_;
};

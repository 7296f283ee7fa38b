// Marks a pass over a joke file leaves at some of its reads, so that a later pass over the same
// unchanged file can start near the separator it looks for instead of at the front. The door
// reads its file twice a run (to count the jokes, then to show one); the second pass on a big
// file then costs a fraction of the first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "wire/joke_charset.h"

namespace gag {

/// Where a pass over one file found itself at some of its reads: how many separator lines lay
/// before, and all else a reader needs to go on from there. Fixed size.
struct SeparatorIndex {
  /// One read's start.
  struct Mark {
    uint64_t filePos = 0;    ///< Offset of the read in the file.
    int32_t before = 0;      ///< Separator lines before it, as the door counts them.
    uint32_t lineBytes = 0;  ///< Bytes of its line before it.
    bool lineStart = false;  ///< Whether its first byte starts a line, as the door sees it.
    JokeCharset charset = JokeCharset::kAuto;  ///< What the file was read as by then.
  };
  /// What tells one file, as it is now, from any other: device, inode, size, modification time.
  using Identity = std::array<int64_t, 5>;
  static constexpr std::size_t kCapacity = 256;

  Identity identity{};
  JokeCharset asked = JokeCharset::kAuto;
  std::array<Mark, kCapacity> marks{};
  std::size_t count = 0;
  uint64_t stride = 0;  ///< Least distance between two marks; doubles when the table fills.

  /// Keeps the marks when they were taken from the file `identity` read as `charset`; else
  /// starts afresh for it, with marks at least `firstStride` bytes apart.
  void adopt(const Identity& file, JokeCharset charset, uint64_t firstStride);

  /// Keeps `mark` when it lies a stride or more past the last one kept. A full table first
  /// keeps every other mark and doubles the stride.
  void note(const Mark& mark);

  /// The last mark past `filePos` with fewer than `wanted` separators before it; null when there
  /// is none a stride or more ahead, where going there would save a read.
  const Mark* ahead(uint64_t filePos, int64_t wanted) const;
};

}  // namespace gag

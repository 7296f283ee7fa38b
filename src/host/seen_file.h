// The file --seen keeps: for each caller and joke file, the jokes shown last.
// It is read before every draw and written by many nodes, so nothing in it is
// trusted: a version line first, then one line per caller whose name carries
// its length, every number within its range, the whole within a size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gag {

/// The most bytes a memory file may have, callers it may hold, and bytes of a caller's key.
inline constexpr std::size_t kMaxSeenFileBytes = 1 << 20;
inline constexpr std::size_t kMaxSeenCallers = 500;
inline constexpr std::size_t kMaxSeenCallerBytes = 64;
/// The most jokes remembered for one caller.
inline constexpr std::size_t kMaxSeenJokes = 100;

/// Which joke file an entry is for, and that file as it was: an edited file starts afresh.
struct SeenJokeFile {
  uint64_t pathHash = 0;  ///< Of the joke file's path, as the door opened it.
  int64_t size = 0;
  int64_t modified = 0;  ///< The file system's time stamp, in its own ticks.
  int count = 0;         ///< The count the jokes were drawn from.
  bool operator==(const SeenJokeFile&) const = default;
};

/// One caller's memory of one joke file.
struct SeenEntry {
  std::string caller;  ///< The caller's key (seenCallerKey).
  SeenJokeFile file;
  int64_t lastRun = 0;     ///< When the caller last ran the door (Unix time).
  std::vector<int> jokes;  ///< Oldest first; each from 1 to file.count, none twice.
  bool operator==(const SeenEntry&) const = default;
};

/// The entries of a memory file, or why it cannot be trusted.
struct SeenParse {
  std::vector<SeenEntry> entries;  ///< Oldest run first.
  std::string damage;              ///< Empty when the file is sound.
};

/// Reads a memory file; an empty text is a sound file with no entry.
SeenParse parseSeenFile(std::string_view text);

/// The file for `entries`, which parseSeenFile reads back as they are.
std::string formatSeenFile(const std::vector<SeenEntry>& entries);

/// The key a caller's name is remembered by: blanks at either end dropped, ASCII letters in
/// lower case, control bytes as '?', at most kMaxSeenCallerBytes bytes.
std::string seenCallerKey(std::string_view name);

/// A 64-bit hash of `path` (FNV-1a), for SeenJokeFile::pathHash.
uint64_t seenPathHash(std::string_view path);

}  // namespace gag

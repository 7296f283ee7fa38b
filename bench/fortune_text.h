// Joke files for the benchmarks: text shaped like a fortune database, but
// with the door's own separators (a line that starts with "_") between jokes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gag::bench {

/// Deterministic joke text of at most `bytes` bytes, whole lines only: separator lines of "_",
/// then 1–6 lines of 20–75 characters each; lines end in CR LF when `crlf`, else LF. With
/// `utf8` the words are Russian, in UTF-8 (two bytes a letter).
std::string fortuneText(std::size_t bytes, uint32_t seed = 1, bool crlf = false,
                        bool utf8 = false);

/// Writes fortuneText(bytes, seed, crlf, utf8) to `path` in bounded chunks; false on any error.
bool writeFortuneFile(const std::string& path, std::size_t bytes, uint32_t seed = 1,
                      bool crlf = false, bool utf8 = false);

}  // namespace gag::bench

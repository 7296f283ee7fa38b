// Joke files for the benchmarks: text shaped like a fortune database, but
// with the door's own separators (a line that starts with "_") between jokes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gag::bench {

/// Deterministic joke text of at most `bytes` bytes, whole lines only: separator lines of "_",
/// then 1–6 lines of 20–75 characters each; lines end in CR LF when `crlf`, else LF.
std::string fortuneText(std::size_t bytes, uint32_t seed = 1, bool crlf = false);

/// Writes fortuneText(bytes, seed, crlf) to `path` in bounded chunks; false on any error.
bool writeFortuneFile(const std::string& path, std::size_t bytes, uint32_t seed = 1,
                      bool crlf = false);

}  // namespace gag::bench

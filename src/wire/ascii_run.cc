#include "wire/ascii_run.h"

#include <cstdint>
#include <cstring>

namespace gag {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// The high bit of each byte of `word` that is zero, and perhaps of some after the first one:
// the loops below use it only to stop at a word, then look byte by byte.
constexpr std::uint64_t zeroBytes(std::uint64_t word) { return (word - kOnes) & ~word & kHighs; }

std::uint64_t wordAt(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

}  // namespace

std::size_t asciiRun(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    if ((wordAt(p + at) & kHighs) != 0) break;
  }
  while (at < bytes.size() && static_cast<unsigned char>(p[at]) < 0x80) ++at;
  return at;
}

std::size_t asciiRunToBreak(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    const std::uint64_t word = wordAt(p + at);
    if (((word & kHighs) | zeroBytes(word ^ (kOnes * '\n')) | zeroBytes(word ^ (kOnes * '\f'))) !=
        0) {
      break;
    }
  }
  for (; at < bytes.size(); ++at) {
    const auto byte = static_cast<unsigned char>(p[at]);
    if (byte >= 0x80 || byte == '\n' || byte == '\f') break;
  }
  return at;
}

}  // namespace gag

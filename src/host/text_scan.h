// The searches the joke file's reads are bound by, as pure functions of bytes: where a piece's
// line breaks, what one read holds, where the separator lines start. They use SSE2 (and AVX2
// where the processor has it, picked at run time) and give the same answers as the plain loops
// they replace. The per-piece ones are inline: the reader calls them tens of millions of times a
// second.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gag {

#if defined(__SSE2__)
/// Bit i set when byte i of the sixteen at `p` is an LF or a CR.
inline uint64_t breakBits(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
  return static_cast<uint32_t>(_mm_movemask_epi8(hits));
}

/// Bit i set when byte i of the sixty-four at `p` is an LF or a CR.
inline uint64_t blockBreaks(const char* p) {
  return breakBits(p) | breakBits(p + 16) << 16 | breakBits(p + 32) << 32 | breakBits(p + 48) << 48;
}

/// Offset of the first LF or CR among the first `length` (below 80) of the 80 readable bytes at
/// `p`; `length` when neither occurs there.
inline std::size_t findLineBreakIn80(const char* p, std::size_t length) {
  // A bit set at `length` stops the count, and the answer is picked from two counts rather than
  // by a branch on whether the line outgrows 64 bytes, which about one line in five of a joke
  // file does at random.
  const uint64_t sentinel = uint64_t{1} << (length & 63);
  const uint64_t low = blockBreaks(p) | (length < 64 ? sentinel : 0);
  const uint64_t high = breakBits(p + 64) | (length >= 64 ? sentinel : 0);
  const auto lowAt = static_cast<std::size_t>(std::countr_zero(low));
  const auto highAt = 64 + static_cast<std::size_t>(std::countr_zero(high));
  return low != 0 ? lowAt : highAt;
}
#endif

/// Offset of the first LF or CR among the `length` bytes at `p`; `length` when neither occurs.
inline std::size_t findLineBreak(const char* p, std::size_t length) {
#if defined(__SSE2__)
  // Both bytes are sought at once, a 64-byte block tested as a whole: a test per 16 bytes
  // would be left at a different step for every line length, and the mispredicted branch
  // costs more than the loads it saves.
  if (length >= 16) {
    std::size_t at = 0;
    for (; at + 64 <= length; at += 64) {
      if (const uint64_t hits = blockBreaks(p + at)) {
        return at + static_cast<std::size_t>(std::countr_zero(hits));
      }
    }
    uint64_t hits = 0;
    std::size_t chunk = at;
    for (; chunk + 16 <= length; chunk += 16) hits |= breakBits(p + chunk) << (chunk - at);
    if (chunk < length) {
      // The rest in one load that ends where the bytes do, never past them; the lanes it shares
      // with the loads before give the same bits.
      const std::size_t last = length - 16;
      const uint64_t bits = breakBits(p + last);
      hits |= last >= at ? bits << (last - at) : bits >> (at - last);
    }
    return hits != 0 ? at + static_cast<std::size_t>(std::countr_zero(hits)) : length;
  }
#endif
  const auto* lf = static_cast<const char*>(std::memchr(p, '\n', length));
  const std::size_t beforeLf = lf != nullptr ? static_cast<std::size_t>(lf - p) : length;
  const auto* cr = static_cast<const char*>(std::memchr(p, '\r', beforeLf));
  return cr != nullptr ? static_cast<std::size_t>(cr - p) : beforeLf;
}

/// memcpy for a piece: reads and writes no byte outside the `length` at each end.
inline void copyPiece(char* to, const char* from, std::size_t length) {
#if defined(__SSE2__)
  // Five overlapping 16-byte moves cover any piece of 16 to 80 bytes without a branch on its
  // length; the library's copy picks its way by length and mispredicts on every other line.
  if (length >= 16 && length <= 80) {
    for (std::size_t step = 0; step < 80; step += 16) {
      const std::size_t at = std::min(step, length - 16);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)));
    }
    return;
  }
#endif
  std::memcpy(to, from, length);
}

/// What one read brought: where a ^Z stands (or its length), whether any byte before that is a
/// NUL or above 0x7F.
struct ChunkFacts {
  std::size_t dosEnd;
  bool nul;
  bool high;
};

/// The facts of the `length` bytes at `p`, in one pass.
ChunkFacts scanChunk(const char* p, std::size_t length);

/// How many separators a run of bytes holds, up to a wanted number, and where the last one
/// counted stands.
struct SeparatorCount {
  std::size_t found;  ///< Separators counted, at most the number wanted.
  std::size_t at;     ///< Offset of the wanted one; the run's length when it holds fewer.
};

/// Counts the '_' that begin a line among the `length` bytes at `p` (after an LF, or at p[0]
/// when `lineStart`), up to `want` (at least 1).
SeparatorCount countSeparators(const char* p, std::size_t length, bool lineStart,
                               std::size_t want);

}  // namespace gag

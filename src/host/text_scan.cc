#include "host/text_scan.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "wire/joke_charset.h"

namespace gag {

namespace {

// Adds the set bits of `hits` to `found` up to `want`: the bit of the want-th, or 64 when it is
// not among them.
inline std::size_t takeHits(uint64_t hits, std::size_t& found, std::size_t want) {
  const auto count = static_cast<std::size_t>(std::popcount(hits));
  if (found + count < want) {
    found += count;
    return 64;
  }
  for (; found + 1 < want; ++found) hits &= hits - 1;
  ++found;
  return static_cast<std::size_t>(std::countr_zero(hits));
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
// Sixty-four bytes a step where the processor has AVX2, picked once at run time: the joke file's
// passes over hundreds of megabytes are bound by these two loops and the kernel's copy.
#define GAG_TEXT_AVX2 1

// Asked on first use, not at start: under a hypervisor each cpuid leaves the virtual machine
// (3 µs here), and __builtin_cpu_supports has libgcc ask a dozen of them before main in every
// run, the usage notice's too. AVX2 counts only where the system saves the YMM registers.
bool haveAvx2() {
  static const bool have = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) {
      return false;
    }
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if ((low & 6) != 6) return false;  // SSE and AVX state
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX2) != 0;
  }();
  return have;
}

// Passes over whole 64-byte blocks from `at` while no byte is ^Z; gathers the NUL and high bits.
// Both block loops start a cache line: each is a little over 64 bytes of code, and where the
// functions before them happened to end moved a big file's pass by 13 % from build to build.
__attribute__((target("avx2"), aligned(64)))
std::size_t scanBlocksAvx2(const char* p, std::size_t length, std::size_t at, bool& nul,
                           bool& high) {
  const __m256i zero = _mm256_setzero_si256(), dosEnd = _mm256_set1_epi8(kDosEndOfFile);
  __m256i nuls = zero, highs = zero;
  for (; at + 64 <= length; at += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at + 32));
    const __m256i ends =
        _mm256_or_si256(_mm256_cmpeq_epi8(a, dosEnd), _mm256_cmpeq_epi8(b, dosEnd));
    if (_mm256_movemask_epi8(ends) != 0) break;
    nuls = _mm256_or_si256(nuls,
                           _mm256_or_si256(_mm256_cmpeq_epi8(a, zero), _mm256_cmpeq_epi8(b, zero)));
    highs = _mm256_or_si256(highs, _mm256_or_si256(a, b));
  }
  nul = nul || _mm256_movemask_epi8(nuls) != 0;
  high = high || _mm256_movemask_epi8(highs) != 0;
  return at;
}

// Counts the '_' after an LF in whole 64-byte blocks from `at` (at least 1) into `found`, up to
// `want`: the offset of the want-th, or `length` with `at` left where the blocks ended. Every
// block is counted without a branch on what it holds: a separator every few blocks, at random,
// would cost a mispredicted branch each.
__attribute__((target("avx2"), aligned(64)))
std::size_t separatorBlocksAvx2(const char* p, std::size_t length, std::size_t& atInOut,
                                std::size_t& foundInOut, std::size_t want) {
  const __m256i lf = _mm256_set1_epi8('\n'), underscore = _mm256_set1_epi8('_');
  std::size_t at = atInOut, found = foundInOut;
  std::size_t hit = length;
  for (; at + 64 <= length; at += 64) {
    const auto* q = reinterpret_cast<const __m256i*>(p + at);
    const auto* before = reinterpret_cast<const __m256i*>(p + at - 1);
    const __m256i lowPairs = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(q), underscore),
                                              _mm256_cmpeq_epi8(_mm256_loadu_si256(before), lf));
    const __m256i highPairs =
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(q + 1), underscore),
                         _mm256_cmpeq_epi8(_mm256_loadu_si256(before + 1), lf));
    const uint64_t hits = static_cast<uint32_t>(_mm256_movemask_epi8(lowPairs)) |
                          uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(highPairs))} << 32;
    const auto count = static_cast<std::size_t>(std::popcount(hits));
    if (found + count >= want) {
      hit = at + takeHits(hits, found, want);
      break;
    }
    found += count;
  }
  atInOut = at;
  foundInOut = found;
  return hit;
}
#endif

}  // namespace

ChunkFacts scanChunk(const char* p, std::size_t length) {
  ChunkFacts facts{length, false, false};
  std::size_t at = 0;
#if defined(GAG_TEXT_AVX2)
  if (haveAvx2()) at = scanBlocksAvx2(p, length, at, facts.nul, facts.high);
#endif
#if defined(__SSE2__)
  // The three questions in one pass over the bytes, while they are fresh in the cache: three
  // separate library searches would each read the whole read again.
  const __m128i zero = _mm_setzero_si128(), dosEnd = _mm_set1_epi8(kDosEndOfFile);
  __m128i nul = zero, high = zero;
  for (; at + 32 <= length; at += 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 16));
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(a, dosEnd), _mm_cmpeq_epi8(b, dosEnd));
    if (_mm_movemask_epi8(ends) != 0) break;  // the rest byte by byte, from this block
    nul = _mm_or_si128(nul, _mm_or_si128(_mm_cmpeq_epi8(a, zero), _mm_cmpeq_epi8(b, zero)));
    high = _mm_or_si128(high, _mm_or_si128(a, b));
  }
  facts.nul = facts.nul || _mm_movemask_epi8(nul) != 0;
  facts.high = facts.high || _mm_movemask_epi8(high) != 0;
#endif
  for (; at < length; ++at) {
    if (p[at] == kDosEndOfFile) {
      facts.dosEnd = at;
      break;
    }
    facts.nul = facts.nul || p[at] == '\0';
    facts.high = facts.high || static_cast<unsigned char>(p[at]) >= 0x80;
  }
  return facts;
}

SeparatorCount countSeparators(const char* p, std::size_t length, bool lineStart,
                               std::size_t want) {
  std::size_t found = 0;
  if (length == 0) return {0, 0};
  if (lineStart && p[0] == '_' && ++found == want) return {found, 0};
  std::size_t at = 1;
#if defined(GAG_TEXT_AVX2)
  if (haveAvx2()) {
    const std::size_t hit = separatorBlocksAvx2(p, length, at, found, want);
    if (hit < length) return {found, hit};
  }
#endif
#if defined(__SSE2__)
  // Thirty-two pairs of neighbouring bytes a step, the LF before and the '_' at each place, and
  // every step counted without a branch on what it holds (see the AVX2 loop).
  const __m128i lf = _mm_set1_epi8('\n'), underscore = _mm_set1_epi8('_');
  for (; at + 32 <= length; at += 32) {
    const auto* q = reinterpret_cast<const __m128i*>(p + at);
    const auto* before = reinterpret_cast<const __m128i*>(p + at - 1);
    const __m128i lowPairs = _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(q), underscore),
                                           _mm_cmpeq_epi8(_mm_loadu_si128(before), lf));
    const __m128i highPairs = _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(q + 1), underscore),
                                            _mm_cmpeq_epi8(_mm_loadu_si128(before + 1), lf));
    const uint64_t hits = static_cast<uint32_t>(_mm_movemask_epi8(lowPairs)) |
                          static_cast<uint32_t>(_mm_movemask_epi8(highPairs)) << 16;
    const auto count = static_cast<std::size_t>(std::popcount(hits));
    if (found + count >= want) {
      const std::size_t bit = takeHits(hits, found, want);
      return {found, at + bit};
    }
    found += count;
  }
#endif
  // Underscores are rare in joke text: each one found is checked for the LF before it, and the
  // rest of its line holds none (a rule of underscores is passed in one step).
  while (at < length) {
    const auto* mark = static_cast<const char*>(std::memchr(p + at, '_', length - at));
    if (mark == nullptr) break;
    const auto offset = static_cast<std::size_t>(mark - p);
    if (p[offset - 1] == '\n' && ++found == want) return {found, offset};
    const auto* lineEnd = static_cast<const char*>(std::memchr(mark, '\n', length - offset));
    if (lineEnd == nullptr) break;
    at = static_cast<std::size_t>(lineEnd - p) + 1;
  }
  return {found, length};
}

}  // namespace gag

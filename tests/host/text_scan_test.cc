// The searches are checked against the plain loops they stand for, over every length and start
// offset the vector code splits differently (blocks of 16, 32 and 64 bytes, the tail load, the
// block a ^Z stops), on bytes drawn to make the searched-for ones common.
#include "host/text_scan.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "wire/joke_charset.h"

namespace gag {
namespace {

// Gives the offset relative to `from`, not to the whole string, and gives `length` when neither
// byte turns up. A CR counts as a break on its own, whether or not an LF follows.
std::size_t plainLineBreak(const std::string& bytes, std::size_t from, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (bytes[from + i] == '\n' || bytes[from + i] == '\r') return i;
  }
  return length;
}

// `dosEnd` starts at `length`, which stands for no ^Z. The loop stops at the first ^Z, so a NUL or
// high byte after it leaves the flags false: "a", ^Z, NUL gives dosEnd 1 and nul false.
ChunkFacts plainFacts(const std::string& bytes, std::size_t from, std::size_t length) {
  ChunkFacts facts{length, false, false};
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[from + i]);
    if (byte == static_cast<unsigned char>(kDosEndOfFile)) {
      facts.dosEnd = i;
      break;
    }
    facts.nul = facts.nul || byte == 0;
    facts.high = facts.high || byte >= 0x80;
  }
  return facts;
}

// Reports how many separators were met and where the search stopped: at the underscore that made
// the count `want`, or at `length` if there were too few. For "_\n_a" with `want` 2, a true
// `lineStart` gives {2, 2}; a false one passes over the first underscore and gives {1, 4}.
SeparatorCount plainSeparators(const std::string& bytes, std::size_t from, std::size_t length,
                               bool lineStart, std::size_t want) {
  std::size_t found = 0;
  for (std::size_t i = 0; i < length; ++i) {
    // The byte before the range is not looked at; the caller's `lineStart` answers for it.
    const bool starts = i == 0 ? lineStart : bytes[from + i - 1] == '\n';
    if (starts && bytes[from + i] == '_' && ++found == want) return {found, i};
  }
  return {found, length};
}

// Bytes from `alphabet`, with one byte in `rareEvery` drawn from `rare` instead.
std::string draw(std::mt19937& random, std::size_t size, const std::string& alphabet,
                 const std::string& rare, unsigned rareEvery) {
  std::string bytes(size, ' ');
  for (char& byte : bytes) {
    // The empty check comes first, so a text without rare bytes never takes a remainder by a size
    // of zero.
    const bool pickRare = !rare.empty() && random() % rareEvery == 0;
    const std::string& from = pickRare ? rare : alphabet;
    byte = from[random() % from.size()];
  }
  return bytes;
}

struct Text {
  const char* name;
  std::string alphabet;
  std::string rare;
  // Has no effect when `rare` is empty.
  unsigned rareEvery;
};

// The text with NULs gives its length explicitly, because a plain literal would end at the first
// NUL.
const Text kTexts[] = {
    {"plain words", "abc de", "\n", 40},
    {"crowded breaks", "a\n\r_", "", 1},
    {"rare breaks", "abcdefgh_", "\r\n", 150},
    {"separator lines", "_____\n", "x", 3},
    {"high bytes and NULs", "ab\x80\xFF", std::string("\0\n", 2), 30},
    {"a late ^Z", "abc\n", "\x1A\x01", 200},
    {"nothing sought", "abcdefg", "", 1},
};

class TextScanTest : public ::testing::TestWithParam<Text> {};

TEST_P(TextScanTest, AgreesWithThePlainLoops) {
  const Text& text = GetParam();
  // The fixed seed, with remainders instead of a library distribution, gives the same bytes on
  // every run and platform, so a failure can be repeated.
  std::mt19937 random(20261226);
  // Room on both sides: the 80-byte look reads past a short length, as the reader allows it to.
  const std::string bytes = draw(random, 600, text.alphabet, text.rare, text.rareEvery);
  // Steps of 7 from 1 to 64 give ten starts, each with a different remainder modulo 16.
  for (std::size_t from = 1; from < 66; from += 7) {
    for (std::size_t length = 0; length + from + 80 <= bytes.size() && length < 330; ++length) {
      const char* p = bytes.data() + from;
      SCOPED_TRACE("from " + std::to_string(from) + ", length " + std::to_string(length));
      ASSERT_EQ(findLineBreak(p, length), plainLineBreak(bytes, from, length));
#if defined(__SSE2__)
      if (length < 80) {
        ASSERT_EQ(findLineBreakIn80(p, length), plainLineBreak(bytes, from, length));
      }
#endif
      const ChunkFacts facts = scanChunk(p, length), plain = plainFacts(bytes, from, length);
      ASSERT_EQ(facts.dosEnd, plain.dosEnd);
      ASSERT_EQ(facts.nul, plain.nul);
      ASSERT_EQ(facts.high, plain.high);
      for (const bool lineStart : {false, true}) {
        // Stops at the first separator, at the third, or never: 1000 is more than the at most 329
        // bytes can hold, so that count runs to the end.
        for (const std::size_t want : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
          const SeparatorCount got = countSeparators(p, length, lineStart, want);
          const SeparatorCount expected = plainSeparators(bytes, from, length, lineStart, want);
          ASSERT_EQ(got.found, expected.found) << "lineStart " << lineStart << ", want " << want;
          ASSERT_EQ(got.at, expected.at) << "lineStart " << lineStart << ", want " << want;
        }
      }
    }
  }
}

std::string caseName(const ::testing::TestParamInfo<Text>& param) {
  std::string name = param.param.name;
  // GoogleTest does not accept spaces or ^ in these names, so "a late ^Z" becomes "a_late__Z". The
  // cast keeps a negative char out of `isalnum`.
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Texts, TextScanTest, ::testing::ValuesIn(kTexts), caseName);

TEST(CopyPiece, CopiesExactlyTheLengthGiven) {
  const std::string from = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                           "0123456789abcdefghijklmnopqrstuvwxyz";
  // The target keeps 5 filler bytes in front and 95 - length behind, so even at 90 a write past
  // either end shows.
  for (std::size_t length = 0; length <= 90; ++length) {
    std::string to(100, '#');
    copyPiece(to.data() + 5, from.data(), length);
    EXPECT_EQ(to.substr(0, 5), "#####");
    EXPECT_EQ(to.substr(5, length), from.substr(0, length));
    EXPECT_EQ(to.substr(5 + length), std::string(95 - length, '#')) << "length " << length;
  }
}

}  // namespace
}  // namespace gag

/*
 * Checks the last step before output goes to the caller: append() takes UTF-8 text, reads a byte
 * that is no UTF-8 as CP437, and adds the result to pending() in the caller's charset. Line ends
 * and form feeds change only as the options ask. The encoder carries state from one append to the
 * next, since a CR that ends one may belong to an LF that starts another.
 */
#include "wire/output_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gag {
namespace {

struct EncoderCase {
  const char* name;
  EncoderOptions options;
  std::vector<std::string> appends;
  std::string expected;
};

// With no option set the output is CP437, and line ends and form feeds pass as they are.
constexpr EncoderOptions kRaw{};
constexpr EncoderOptions kCrlf{.utf8 = false, .crlf = true};
constexpr EncoderOptions kUtf8{.utf8 = true, .crlf = false};
constexpr EncoderOptions kBoth{.utf8 = true, .crlf = true};
constexpr EncoderOptions kTerminal{.utf8 = false, .crlf = true, .clearOnFormFeed = true};
const EncoderOptions kKoi8{.utf8 = false, .codePage = *parseCodePage("koi8-r")};
const std::string kFullBlock = "\xe2\x96\x88", kLightShade = "\xe2\x96\x91",
                  kLowerHalf = "\xe2\x96\x84", kNoBreakSpace = "\xc2\xa0";

TEST(OutputEncoder, EncodesAppendsAsTheCallerNeeds) {
  // In the code page case the Cyrillic letter has its own KOI8-R byte 0xf0, é falls back to e, œ
  // to the two letters oe, and the Chinese character to ?. Two emoji held together by a joiner
  // count as one cluster and give a single ?, not one for each code point.
  const std::vector<EncoderCase> cases = {
      {"cp437 gets its own bytes", kRaw, {"a\nb\r\n", kFullBlock + kNoBreakSpace + "\x1b[2J"},
       "a\nb\r\n\xdb\xff\x1b[2J"},
      {"crlf widens bare LF", kCrlf, {"a\nb\n\n"}, "a\r\nb\r\n\r\n"},
      {"crlf keeps CR LF", kCrlf, {"a\r\nb\r\n"}, "a\r\nb\r\n"},
      {"crlf pairs CR from previous append", kCrlf, {"a\r", "\nb"}, "a\r\nb"},
      {"crlf pairs across an empty append", kCrlf, {"a\r", "", "\nb"}, "a\r\nb"},
      {"crlf LF starting an append", kCrlf, {"a", "\nb", "\n"}, "a\r\nb\r\n"},
      {"crlf LF as first byte ever", kCrlf, {"\n"}, "\r\n"},
      {"crlf lone CR untouched", kCrlf, {"a\rb", "\r"}, "a\rb\r"},
      {"crlf CR CR LF", kCrlf, {"\r\r\n"}, "\r\r\n"},
      {"crlf leaves 0xFF and CP437", kCrlf, {kNoBreakSpace + kFullBlock + "\n"}, "\xff\xdb\r\n"},
      {"crlf leaves escape sequences", kCrlf, {"\x1b[1;1H\x1b[K"}, "\x1b[1;1H\x1b[K"},
      {"utf8 passes UTF-8", kUtf8, {kFullBlock + kLightShade, kNoBreakSpace},
       kFullBlock + kLightShade + kNoBreakSpace},
      {"a byte that is no UTF-8 is CP437", kUtf8, {"\xdb!"}, kFullBlock + "!"},
      {"utf8 drops bidi overrides", kUtf8, {"a\xe2\x80\xae" "b\xe2\x81\xa6" "c\xe2\x80\x8f" "d"},
       "abc\xe2\x80\x8f" "d"},
      {"code page: own, base letter, fallback, ?", kKoi8,
       {"\xd0\x9f\xc3\xa9\xc5\x93\xe4\xb8\xad"}, "\xf0" "eoe?"},
      {"one cluster, one ?", kRaw, {"\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9!"}, "?!"},
      {"a mark the page lacks is dropped", kRaw, {"q\xcc\x83\xcc\x81."}, "q."},
      {"utf8 leaves LF alone", kUtf8, {"a\nb"}, "a\nb"},
      {"utf8 leaves escape sequences",
       kUtf8,
       {"\x1b[0;1;33m" + kLowerHalf + "\x1b[0m"},
       "\x1b[0;1;33m\xe2\x96\x84\x1b[0m"},
      {"utf8 passes control bytes",
       kUtf8,
       {std::string("\0\a\b\t\x7f", 5)},
       std::string("\0\a\b\t\x7f", 5)},
      {"both", kBoth, {kLightShade + "\n", "x\r", "\n" + kFullBlock},
       kLightShade + "\r\nx\r\n" + kFullBlock},
      {"both LF after high byte after CR", kBoth, {"\r" + kFullBlock + "\n"},
       "\r" + kFullBlock + "\r\n"},
      {"nothing appended", kBoth, {}, ""},
      {"form feed passes unless asked", kCrlf, {"\x0c\x01"}, "\x0c\x01"},
      {"form feed becomes home and clear",
       kTerminal,
       {"\x1b[1;1H\x0c\x1b[40mZ\n"},
       "\x1b[1;1H\x1b[H\x1b[2J\x1b[40mZ\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OutputEncoder encoder(c.options);
    for (const auto& bytes : c.appends) encoder.append(bytes);
    EXPECT_EQ(encoder.pending(), c.expected);
  }
}

// The host empties pending() before each write; what was already sent still decides whether the
// next LF needs a CR.
TEST(OutputEncoder, TakingPendingBytesKeepsCrPairing) {
  OutputEncoder encoder(kCrlf);
  encoder.append("ab\r");
  EXPECT_EQ(encoder.pending(), "ab\r");
  // Takes two of the three bytes, as a partial write would, so the CR is still there when c is
  // added behind it.
  encoder.pending().erase(0, 2);
  encoder.append("c");
  EXPECT_EQ(encoder.pending(), "\rc");
  encoder.clear();
  encoder.append("\r");
  encoder.clear();
  EXPECT_EQ(encoder.pending(), "");
  // The CR has already left pending(), so the encoder must remember it apart from the buffer. The
  // first LF completes that pair and stays bare; the second has no CR before it and gets one.
  encoder.append("\n\n");
  EXPECT_EQ(encoder.pending(), "\n\r\n");
}

}  // namespace
}  // namespace gag

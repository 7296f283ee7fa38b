/*
 * Covers the steps that turn a joke file's bytes into text for the caller: reading one UTF-8
 * character, choosing the charset, decoding in chunks, and finding the CP437 byte nearest to a
 * code point. The CP437 mapping is compared with iconv over the Basic Multilingual Plane. The
 * decoder gets the same file cut in many ways and must reach the same text, charset and BOM flag
 * each time, with the test keeping the unconsumed bytes between calls as a file reader would.
 */
#include "wire/joke_charset.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <iconv.h>
#endif

#include <optional>
#include <string>
#include <vector>

#include "vterm_screen.h"

namespace gag {
namespace {

using Status = Utf8Char::Status;

TEST(ReadUtf8, WellFormedMalformedAndCutShort) {
  struct Case {
    const char* name;
    std::string bytes;
    Status status;
    int length;
    char32_t codePoint;
  };
  // A malformed start has length 1 even when more bytes follow, so a reader can step over one byte
  // and try again at the next. kCutShort instead counts the bytes that could still grow into a
  // character. \xe0\x80 is short of its three bytes, yet no third byte could make it valid, so it
  // is malformed and not cut short.
  const Case cases[] = {
      {"ascii", "A", Status::kChar, 1, U'A'},
      {"two bytes", "\xc3\xa9", Status::kChar, 2, 0xE9},
      {"three bytes", "\xe2\x95\x90x", Status::kChar, 3, 0x2550},
      {"four bytes", "\xf0\x9f\x98\x80", Status::kChar, 4, 0x1F600},
      {"highest", "\xf4\x8f\xbf\xbf", Status::kChar, 4, 0x10FFFF},
      {"lone continuation", "\x82x", Status::kMalformed, 1, 0},
      {"overlong two", "\xc0\xaf", Status::kMalformed, 1, 0},
      {"overlong C1", "\xc1\xbf", Status::kMalformed, 1, 0},
      {"overlong three", "\xe0\x80\xaf", Status::kMalformed, 1, 0},
      {"overlong four", "\xf0\x80\x80\xaf", Status::kMalformed, 1, 0},
      {"surrogate", "\xed\xa0\x80", Status::kMalformed, 1, 0},
      {"above U+10FFFF", "\xf4\x90\x80\x80", Status::kMalformed, 1, 0},
      {"F5 lead", "\xf5\x80\x80\x80", Status::kMalformed, 1, 0},
      {"lead then ASCII", "\xe2\x41\x41", Status::kMalformed, 1, 0},
      {"CP437 text", "\x82t\x82", Status::kMalformed, 1, 0},
      {"cut after lead", "\xc3", Status::kCutShort, 1, 0},
      {"cut after two of three", "\xe2\x95", Status::kCutShort, 2, 0},
      {"cut after three of four", "\xf0\x9f\x98", Status::kCutShort, 3, 0},
      {"cut but already wrong", "\xe0\x80", Status::kMalformed, 1, 0},
  };
  for (const Case& c : cases) {
    const Utf8Char got = readUtf8(c.bytes);
    EXPECT_EQ(got.status, c.status) << c.name;
    EXPECT_EQ(got.length, c.length) << c.name;
    // The code point has a meaning only for a whole character, so the zeros in the other rows are
    // not compared.
    if (c.status == Status::kChar) {
      EXPECT_EQ(got.codePoint, c.codePoint) << c.name;
    }
  }
}

TEST(UnicodeToCp437, NearestCharacters) {
  struct Case {
    char32_t codePoint;
    unsigned char byte;
    Cp437Fit fit;
  };
  // Its own character, else the base letter of the canonical decomposition, else a fallback
  // of one character, else '?'; marks and format characters alone give nothing.
  const Case cases[] = {
      {U'_', '_', Cp437Fit::kExact},      {0xE9, 0x82, Cp437Fit::kExact},      // é
      {0xFC, 0x81, Cp437Fit::kExact},     {0xDF, 0xE1, Cp437Fit::kExact},      // ü ß
      {0x2550, 0xCD, Cp437Fit::kExact},   {0x2554, 0xC9, Cp437Fit::kExact},    // ═ ╔
      {0x2500, 0xC4, Cp437Fit::kExact},   {0x2588, 0xDB, Cp437Fit::kExact},    // ─ █
      {0xA0, 0xFF, Cp437Fit::kExact},                                          // no-break space
      {0x2018, '\'', Cp437Fit::kNearest}, {0x2019, '\'', Cp437Fit::kNearest},  // ‘ ’
      {0x201C, '"', Cp437Fit::kNearest},  {0x201D, '"', Cp437Fit::kNearest},   // “ ”
      {0x2013, '-', Cp437Fit::kNearest},  {0xC0, 'A', Cp437Fit::kNearest},     // – À
      {0xF5, 'o', Cp437Fit::kNearest},    {0x141, 'L', Cp437Fit::kNearest},    // õ Ł
      {0x17E, 'z', Cp437Fit::kNearest},   {0x178, 'Y', Cp437Fit::kNearest},    // ž Ÿ
      {0x1A1, 'o', Cp437Fit::kNearest},   {0x219, 's', Cp437Fit::kNearest},    // ơ ș
      {0x3000, ' ', Cp437Fit::kNearest},  {0xFF21, 'A', Cp437Fit::kNearest},   // ideographic space Ａ
      {0x2014, '?', Cp437Fit::kUnknown},  {0x153, '?', Cp437Fit::kUnknown},    // — œ: two characters
      {0xDE, '?', Cp437Fit::kUnknown},    {0x2603, '?', Cp437Fit::kUnknown},   // Þ ☃
      {0x1F600, '?', Cp437Fit::kUnknown}, {0x85, '?', Cp437Fit::kUnknown},
      {0x4E2D, '?', Cp437Fit::kUnknown},  {0x263A, '?', Cp437Fit::kUnknown},   // 中 ☺
      {0x301, 0, Cp437Fit::kDropped},     {0x200B, 0, Cp437Fit::kDropped},
      {0xFE0F, 0, Cp437Fit::kDropped},
  };
  for (const Case& c : cases) {
    const Cp437Glyph got = unicodeToCp437(c.codePoint);
    EXPECT_EQ(got.fit, c.fit) << "U+" << std::hex << static_cast<uint32_t>(c.codePoint);
    // A dropped character puts nothing on the screen, so the byte in its row is not compared.
    if (c.fit != Cp437Fit::kDropped) {
      EXPECT_EQ(got.byte, c.byte) << "U+" << std::hex << static_cast<uint32_t>(c.codePoint);
    }
  }
}

#ifdef _WIN32
// No iconv in the Windows runtime: the Linux build holds the table to it.
class ToCp437 {
 public:
  // With ok() false the test that uses this class skips itself before it calls convert().
  bool ok() const { return false; }
  std::optional<unsigned char> convert(char32_t) { return std::nullopt; }
};
#else
// iconv's CP437 table, one code point at a time, without transliteration.
class ToCp437 {
 public:
  ToCp437() {
    // The second name is tried only when the first does not open. With neither, ok() stays false
    // and the test skips.
    for (const char* name : {"CP437", "IBM437"}) {
      handle_ = iconv_open(name, "UTF-8");
      if (ok()) return;
    }
  }
  ~ToCp437() {
    if (ok()) iconv_close(handle_);
  }
  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  // Gives the single CP437 byte for the character, or nullopt where iconv refuses it or writes any
  // other number of bytes.
  std::optional<unsigned char> convert(char32_t c) {
    std::string in = test::utf8Of(c);
    char out[8];
    char* inPtr = in.data();
    char* outPtr = out;
    size_t inLeft = in.size(), outLeft = sizeof out;
    // A call with null buffers returns the descriptor to its initial state, so a refusal of the
    // code point before cannot affect this one.
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
      return std::nullopt;
    }
    // The size less what is left is the number of bytes written: 7 left of 8 means the one byte
    // wanted.
    if (sizeof out - outLeft != 1) return std::nullopt;
    return static_cast<unsigned char>(out[0]);
  }

 private:
  iconv_t handle_ = reinterpret_cast<iconv_t>(-1);
};
#endif

// Every character of the Basic Multilingual Plane: exact exactly where iconv's CP437 has it,
// and never a control byte, which the caller's terminal would act on instead of showing.
TEST(UnicodeToCp437, ExactWhereIconvIsAndNeverAControlByte) {
  ToCp437 iconv;
  if (!iconv.ok()) GTEST_SKIP() << "iconv knows neither CP437 nor IBM437";
  int exact = 0;
  for (char32_t c = 0x80; c < 0x10000; ++c) {
    // Surrogate halves are no characters and have no well-formed UTF-8, so iconv could not be
    // asked about them.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const Cp437Glyph got = unicodeToCp437(c);
    const std::optional<unsigned char> want = iconv.convert(c);
    // The text after an expectation is evaluated only when it fails, so a lambda spares the
    // formatting for the tens of thousands of code points that pass.
    const auto where = [c] { return ::testing::Message() << "U+" << std::hex << uint32_t(c); };
    // Nothing is written for a dropped character, so iconv must have no byte for it either, and
    // the byte checks below do not apply.
    if (got.fit == Cp437Fit::kDropped) {
      EXPECT_FALSE(want.has_value()) << where();
      continue;
    }
    // This line and the next leave 0x20 to 0x7E and 0x80 to 0xFF as the bytes a character may
    // become.
    EXPECT_GE(got.byte, 0x20) << where();
    EXPECT_NE(got.byte, 0x7F) << where();
    // Only the upper half can be exact here, as the loop starts above ASCII. Should iconv map a
    // character to a byte under 0x80, it goes to the other branch, where an exact fit is an error.
    if (want.has_value() && *want >= 0x80) {
      EXPECT_EQ(got.fit, Cp437Fit::kExact) << where();
      EXPECT_EQ(got.byte, *want) << where();
    } else {
      EXPECT_NE(got.fit, Cp437Fit::kExact) << where();
      // '?' stands for what CP437 cannot show, unless the character is a question mark itself.
      const bool standsForQuestionMark = forEachFallback(
          c, [](std::u32string_view text) { return text == U"?"; });
      // Comparing the two truth values checks both directions: an unknown character must give '?',
      // and a '?' that is no real fallback must be marked unknown.
      EXPECT_EQ(got.fit == Cp437Fit::kUnknown, got.byte == '?' && !standsForQuestionMark)
          << where();
    }
    // The bool adds 0 or 1. Comparisons that pass because neither side knows a character would
    // leave the total short of 128.
    exact += got.fit == Cp437Fit::kExact;
  }
  EXPECT_EQ(exact, 128);  // CP437's upper half
}

TEST(JokeCharsetName, ParsesAndNames) {
  EXPECT_EQ(parseJokeCharset("auto"), JokeCharset::kAuto);
  EXPECT_EQ(parseJokeCharset("CP437"), JokeCharset::kCp437);
  EXPECT_EQ(parseJokeCharset("utf-8"), JokeCharset::kUtf8);
  EXPECT_EQ(parseJokeCharset("UTF8"), JokeCharset::kUtf8);
  EXPECT_EQ(parseJokeCharset("KOI8-R"), jokeCharsetOf(*parseCodePage("koi8-r")));
  EXPECT_EQ(parseJokeCharset("cp1251"), parseJokeCharset("Windows-1251"));
  EXPECT_EQ(parseJokeCharset("latin1"), parseJokeCharset("iso-8859-1"));
  for (const char* bad : {"", "utf-16", "cp4370", "koi8", "iso-8859"}) {
    EXPECT_EQ(parseJokeCharset(bad), std::nullopt) << bad;
  }
  // Naming a charset and parsing the name must give the same charset back. The spelling need not
  // survive, as an alias returns under the page's main name: IBM866 comes back as cp866.
  std::vector<JokeCharset> all = {JokeCharset::kAuto, JokeCharset::kUtf8};
  for (const char* name : {"cp437", "cp850", "cp866", "koi8-u", "iso-8859-15"}) {
    all.push_back(*parseJokeCharset(name));
  }
  for (JokeCharset c : all) EXPECT_EQ(parseJokeCharset(jokeCharsetName(c)), c);
  EXPECT_EQ(jokeCharsetName(*parseJokeCharset("IBM866")), "cp866");
}

TEST(DetectJokeCharset, FromTheFirstNonAsciiBytes) {
  struct Case {
    std::string bytes;
    bool complete;
    JokeCharset want;
  };
  // The flag tells whether the file ends here. Until it does, plain ASCII or the first two bytes
  // of a BOM leave the answer at kAuto; at the end the same bytes mean kCp437. The first non-ASCII
  // bytes settle it whatever follows: \xc3\xa9 before \x82 gives UTF-8, and the other way round
  // gives CP437.
  const Case cases[] = {
      {"", false, JokeCharset::kAuto},
      {"", true, JokeCharset::kCp437},
      {"plain\n_\n", false, JokeCharset::kAuto},
      {"plain\n_\n", true, JokeCharset::kCp437},
      {"\xef\xbb", false, JokeCharset::kAuto},
      {"\xef\xbb", true, JokeCharset::kCp437},
      {"\xef\xbb\xbf", false, JokeCharset::kUtf8},
      {"caf\xc3\xa9 \x82", false, JokeCharset::kUtf8},
      {"caf\x82 \xc3\xa9", false, JokeCharset::kCp437},
      {"\xc9\xcd\xcd\xbb", true, JokeCharset::kCp437},  // ╔══╗ in CP437
      {"caf\xc3", false, JokeCharset::kAuto},
      {"caf\xc3", true, JokeCharset::kCp437},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detectJokeCharset(c.bytes, c.complete), c.want)
        << ::testing::PrintToString(c.bytes) << (c.complete ? " complete" : "");
  }
}

// One file for the decoder with the charset asked for, and the text, charset and BOM flag that
// must come out. A file of plain ASCII leaves the decoder at kAuto even after its last chunk,
// unlike detectJokeCharset, which answers kCp437 once the bytes are complete.
struct DecodeCase {
  const char* name;
  JokeCharset asked;
  std::string file;
  std::string want;
  JokeCharset decided;
  bool bom;
};

// The decoder passes bytes on as they are: it only drops a BOM and decides kAuto.
const DecodeCase kDecodeCases[] = {
    {"Empty", JokeCharset::kAuto, "", "", JokeCharset::kAuto, false},
    {"AsciiStaysUndecided", JokeCharset::kAuto, "_\nHi\r\n", "_\nHi\r\n", JokeCharset::kAuto, false},
    {"Utf8", JokeCharset::kAuto, "caf\xc3\xa9 \xe2\x95\x90\n", "caf\xc3\xa9 \xe2\x95\x90\n",
     JokeCharset::kUtf8, false},
    {"Cp437", JokeCharset::kAuto, "caf\x82 \xcd\n", "caf\x82 \xcd\n", JokeCharset::kCp437, false},
    {"BomAlone", JokeCharset::kAuto, "\xef\xbb\xbf", "", JokeCharset::kUtf8, true},
    {"BomThenJoke", JokeCharset::kAuto, "\xef\xbb\xbf_\nJoke\n", "_\nJoke\n", JokeCharset::kUtf8, true},
    {"BomDroppedInCp437", JokeCharset::kCp437, "\xef\xbb\xbf_\n", "_\n", JokeCharset::kCp437, true},
    {"TwoBytesOfABom", JokeCharset::kAuto, "\xef\xbbx", "\xef\xbbx", JokeCharset::kCp437, false},
    {"BomLaterStays", JokeCharset::kUtf8, "a\xef\xbb\xbf" "b", "a\xef\xbb\xbf" "b",
     JokeCharset::kUtf8, false},
    {"Utf8FirstCp437After", JokeCharset::kAuto, "\xc3\xa9 \x82\xdb", "\xc3\xa9 \x82\xdb",
     JokeCharset::kUtf8, false},
    {"Cp437FirstUtf8After", JokeCharset::kAuto, "\x82 \xc3\xa9", "\x82 \xc3\xa9",
     JokeCharset::kCp437, false},
    {"CutShortAtTheEnd", JokeCharset::kAuto, "\xc3\xa9\xe2\x95", "\xc3\xa9\xe2\x95",
     JokeCharset::kUtf8, false},
    {"CutShortDecidesCp437", JokeCharset::kAuto, "ab\xe2\x95", "ab\xe2\x95", JokeCharset::kCp437,
     false},
    {"Koi8Asked", jokeCharsetOf(*parseCodePage("koi8-r")), "\xf0\xd2\xc9", "\xf0\xd2\xc9",
     jokeCharsetOf(*parseCodePage("koi8-r")), false},
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// The same answer however the file is cut into chunks: whole, at every point in two, byte by
// byte; what a call leaves unconsumed comes again in front of the next chunk, as the reader does.
TEST_P(DecodeTest, AnyChunking) {
  const DecodeCase& c = GetParam();
  // The first entry has no cuts and feeds the file whole. A file of three bytes then gets {0},
  // {1}, {2} and {3}, and at the end {1, 2} for byte by byte. The cuts at 0 and at the size add an
  // empty chunk at the front or the back, which must change nothing.
  std::vector<std::vector<std::size_t>> cuts = {{}};
  for (std::size_t at = 0; at <= c.file.size(); ++at) cuts.push_back({at});
  std::vector<std::size_t> every;
  for (std::size_t at = 1; at < c.file.size(); ++at) every.push_back(at);
  cuts.push_back(every);
  for (const auto& cut : cuts) {
    JokeDecoder decoder(c.asked);
    std::string got, held;
    std::size_t from = 0;
    auto feed = [&](std::string_view chunk, bool last) {
      held += chunk;
      // The decoder passes bytes on or drops a BOM, so the output cannot outgrow the input and a
      // buffer of the same size is enough.
      std::string out(held.size(), '\0');
      const JokeDecoder::Step step = decoder.decode(held.data(), held.size(), out.data(), last);
      // Written and consumed are separate counts: a dropped BOM is consumed but not written, and a
      // cut-short tail is neither, so it stays in held for the next call.
      got += out.substr(0, step.written);
      held.erase(0, step.consumed);
    };
    for (std::size_t at : cut) {
      feed(std::string_view(c.file).substr(from, at - from), false);
      from = at;
    }
    // This call is made even when no bytes are left, because the last flag is what settles a
    // waiting tail: ab\xe2\x95 comes out whole, and as CP437, only once the end is known.
    feed(std::string_view(c.file).substr(from), true);
    const std::string how = ::testing::PrintToString(cut);
    EXPECT_EQ(got, c.want) << how;
    EXPECT_EQ(decoder.charset(), c.decided) << how;
    EXPECT_EQ(decoder.droppedBom(), c.bom) << how;
  }
}

// The case name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores and needs each to be unique. That is why these names have no spaces, unlike those in
// the other tables.
INSTANTIATE_TEST_SUITE_P(Files, DecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A cut-short character stays unconsumed until more bytes or the end come.
TEST(JokeDecoder, LeavesACutShortTailUnconsumed) {
  JokeDecoder decoder;
  char bytes[] = "ok\xe2\x95";
  // Input and output are the same array, so decoding must work in place. The length 4 leaves out
  // the literal's closing NUL. The two letters go through, while \xe2\x95 waits and leaves the
  // charset open.
  JokeDecoder::Step step = decoder.decode(bytes, 4, bytes, false);
  EXPECT_EQ(step.consumed, 2u);
  EXPECT_EQ(step.written, 2u);
  EXPECT_EQ(decoder.charset(), JokeCharset::kAuto);
  // The two unconsumed bytes are repeated by hand in front of the new \x90. Together they make
  // U+2550, which decides for UTF-8, and the last \xe2 is left waiting in its turn.
  char rest[] = "\xe2\x95\x90\xe2";
  step = decoder.decode(rest, 4, rest, false);
  EXPECT_EQ(step.consumed, 3u);
  EXPECT_EQ(step.written, 3u);
  EXPECT_EQ(decoder.charset(), JokeCharset::kUtf8);
}

}  // namespace
}  // namespace gag

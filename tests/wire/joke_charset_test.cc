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
  const Case cases[] = {
      {U'_', '_', Cp437Fit::kExact},      {0xE9, 0x82, Cp437Fit::kExact},      // é
      {0xFC, 0x81, Cp437Fit::kExact},     {0xDF, 0xE1, Cp437Fit::kExact},      // ü ß
      {0x2550, 0xCD, Cp437Fit::kExact},   {0x2554, 0xC9, Cp437Fit::kExact},    // ═ ╔
      {0x2500, 0xC4, Cp437Fit::kExact},   {0x2588, 0xDB, Cp437Fit::kExact},    // ─ █
      {0x2501, 0xC4, Cp437Fit::kNearest}, {0x250F, 0xDA, Cp437Fit::kNearest},  // ━ ┏
      {0x254B, 0xC5, Cp437Fit::kNearest}, {0x256D, 0xDA, Cp437Fit::kNearest},  // ╋ ╭
      {0x2571, '/', Cp437Fit::kNearest},  {0x2587, 0xDB, Cp437Fit::kNearest},  // ╱ ▇
      {0x2018, '\'', Cp437Fit::kNearest}, {0x2019, '\'', Cp437Fit::kNearest},  // ‘ ’
      {0x201C, '"', Cp437Fit::kNearest},  {0x201D, '"', Cp437Fit::kNearest},   // “ ”
      {0x2013, '-', Cp437Fit::kNearest},  {0x2014, '-', Cp437Fit::kNearest},   // – —
      {0xC0, 'A', Cp437Fit::kNearest},    {0xF5, 'o', Cp437Fit::kNearest},     // À õ
      {0x141, 'L', Cp437Fit::kNearest},   {0x17E, 'z', Cp437Fit::kNearest},    // Ł ž
      {0x178, 'Y', Cp437Fit::kNearest},   {0x3B2, 0xE1, Cp437Fit::kNearest},   // Ÿ β
      {0xA0, ' ', Cp437Fit::kNearest},    {0x3000, ' ', Cp437Fit::kNearest},
      {0xFF21, 'A', Cp437Fit::kNearest},  {0x2022, 0xF9, Cp437Fit::kNearest},  // Ａ •
      {0xDE, '?', Cp437Fit::kUnknown},    {0x2603, '?', Cp437Fit::kUnknown},   // Þ ☃
      {0x1F600, '?', Cp437Fit::kUnknown}, {0x85, '?', Cp437Fit::kUnknown},
      {0x4E2D, '?', Cp437Fit::kUnknown},  {0x263A, '?', Cp437Fit::kUnknown},  // 中 ☺
      {0x301, 0, Cp437Fit::kDropped},     {0x200B, 0, Cp437Fit::kDropped},
      {0xFE0F, 0, Cp437Fit::kDropped},    {0xAD, 0, Cp437Fit::kDropped},
  };
  for (const Case& c : cases) {
    const Cp437Glyph got = unicodeToCp437(c.codePoint);
    EXPECT_EQ(got.fit, c.fit) << "U+" << std::hex << static_cast<uint32_t>(c.codePoint);
    if (c.fit != Cp437Fit::kDropped) {
      EXPECT_EQ(got.byte, c.byte) << "U+" << std::hex << static_cast<uint32_t>(c.codePoint);
    }
  }
}

#ifdef _WIN32
// No iconv in the Windows runtime: the Linux build holds the table to it.
class ToCp437 {
 public:
  bool ok() const { return false; }
  std::optional<unsigned char> convert(char32_t) { return std::nullopt; }
};
#else
// iconv's CP437 table, one code point at a time, without transliteration.
class ToCp437 {
 public:
  ToCp437() {
    for (const char* name : {"CP437", "IBM437"}) {
      handle_ = iconv_open(name, "UTF-8");
      if (ok()) return;
    }
  }
  ~ToCp437() {
    if (ok()) iconv_close(handle_);
  }
  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  std::optional<unsigned char> convert(char32_t c) {
    std::string in = test::utf8Of(c);
    char out[8];
    char* inPtr = in.data();
    char* outPtr = out;
    size_t inLeft = in.size(), outLeft = sizeof out;
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
      return std::nullopt;
    }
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
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const Cp437Glyph got = unicodeToCp437(c);
    const std::optional<unsigned char> want = iconv.convert(c);
    const auto where = [c] { return ::testing::Message() << "U+" << std::hex << uint32_t(c); };
    if (got.fit == Cp437Fit::kDropped) {
      EXPECT_FALSE(want.has_value()) << where();
      continue;
    }
    EXPECT_GE(got.byte, 0x20) << where();
    EXPECT_NE(got.byte, 0x7F) << where();
    // The no-break space is CP437's 0xFF, written as a blank instead (see the table).
    if (want.has_value() && *want >= 0x80 && c != 0xA0) {
      EXPECT_EQ(got.fit, Cp437Fit::kExact) << where();
      EXPECT_EQ(got.byte, *want) << where();
    } else {
      EXPECT_NE(got.fit, Cp437Fit::kExact) << where();
      EXPECT_EQ(got.fit == Cp437Fit::kUnknown, got.byte == '?') << where();
    }
    exact += got.fit == Cp437Fit::kExact;
  }
  EXPECT_EQ(exact, 127);  // CP437's upper half, less its 0xFF
}

TEST(JokeCharsetName, ParsesAndNames) {
  EXPECT_EQ(parseJokeCharset("auto"), JokeCharset::kAuto);
  EXPECT_EQ(parseJokeCharset("CP437"), JokeCharset::kCp437);
  EXPECT_EQ(parseJokeCharset("utf-8"), JokeCharset::kUtf8);
  EXPECT_EQ(parseJokeCharset("UTF8"), JokeCharset::kUtf8);
  for (const char* bad : {"", "latin1", "utf-16", "cp4370"}) {
    EXPECT_EQ(parseJokeCharset(bad), std::nullopt) << bad;
  }
  for (JokeCharset c : {JokeCharset::kAuto, JokeCharset::kCp437, JokeCharset::kUtf8}) {
    EXPECT_EQ(parseJokeCharset(jokeCharsetName(c)), c);
  }
}

TEST(DetectJokeCharset, FromTheFirstNonAsciiBytes) {
  struct Case {
    std::string bytes;
    bool complete;
    JokeCharset want;
  };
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

struct DecodeCase {
  const char* name;
  JokeCharset asked;
  std::string file;
  std::string want;
  JokeCharset decided;
  bool bom;
  uint64_t inexact;
  uint64_t malformed;
};

const DecodeCase kDecodeCases[] = {
    {"Empty", JokeCharset::kAuto, "", "", JokeCharset::kAuto, false, 0, 0},
    {"AsciiStaysUndecided", JokeCharset::kAuto, "_\nHi\r\n", "_\nHi\r\n", JokeCharset::kAuto, false,
     0, 0},
    {"Utf8", JokeCharset::kAuto, "caf\xc3\xa9 \xe2\x95\x90\n", "caf\x82 \xcd\n", JokeCharset::kUtf8,
     false, 0, 0},
    {"Cp437", JokeCharset::kAuto, "caf\x82 \xcd\n", "caf\x82 \xcd\n", JokeCharset::kCp437, false, 0,
     0},
    {"BomAlone", JokeCharset::kAuto, "\xef\xbb\xbf", "", JokeCharset::kUtf8, true, 0, 0},
    {"BomThenJoke", JokeCharset::kAuto, "\xef\xbb\xbf_\nJoke\n", "_\nJoke\n", JokeCharset::kUtf8,
     true, 0, 0},
    {"BomDroppedInCp437", JokeCharset::kCp437, "\xef\xbb\xbf_\n", "_\n", JokeCharset::kCp437, true,
     0, 0},
    {"TwoBytesOfABom", JokeCharset::kAuto, "\xef\xbbx", "\xef\xbbx", JokeCharset::kCp437, false, 0,
     0},
    {"BomLaterIsAZeroWidthSpace", JokeCharset::kUtf8,
     "a\xef\xbb\xbf"
     "b",
     "ab", JokeCharset::kUtf8, false, 1, 0},
    {"Utf8FirstCp437After", JokeCharset::kAuto, "\xc3\xa9 \x82\xdb", "\x82 \x82\xdb",
     JokeCharset::kUtf8, false, 0, 2},
    {"Cp437FirstUtf8After", JokeCharset::kAuto, "\x82 \xc3\xa9", "\x82 \xc3\xa9",
     JokeCharset::kCp437, false, 0, 0},
    {"AskedCp437KeepsUtf8Bytes", JokeCharset::kCp437, "\xc3\xa9", "\xc3\xa9", JokeCharset::kCp437,
     false, 0, 0},
    {"AskedUtf8KeepsCp437Bytes", JokeCharset::kUtf8, "\x82\xcd", "\x82\xcd", JokeCharset::kUtf8,
     false, 0, 2},
    {"NearestAndUnknown", JokeCharset::kAuto,
     "\xe2\x80\x9cHi\xe2\x80\x9d \xe2\x94\x81 \xe2\x98\x83", "\"Hi\" \xc4 ?", JokeCharset::kUtf8,
     false, 4, 0},
    {"DecomposedAccent", JokeCharset::kAuto, "e\xcc\x81!", "e!", JokeCharset::kUtf8, false, 1, 0},
    {"CutShortAtTheEnd", JokeCharset::kAuto, "\xc3\xa9\xe2\x95", "\x82\xe2\x95", JokeCharset::kUtf8,
     false, 0, 2},
    {"CutShortDecidesCp437", JokeCharset::kAuto, "ab\xe2\x95", "ab\xe2\x95", JokeCharset::kCp437,
     false, 0, 0},
    {"FourByteEmoji", JokeCharset::kAuto, "\xf0\x9f\x98\x80!", "?!", JokeCharset::kUtf8, false, 1,
     0},
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

void expectDecoded(const DecodeCase& c, const JokeDecoder& decoder, const std::string& got,
                   const std::string& how) {
  EXPECT_EQ(got, c.want) << how;
  EXPECT_EQ(decoder.charset(), c.decided) << how;
  EXPECT_EQ(decoder.droppedBom(), c.bom) << how;
  EXPECT_EQ(decoder.inexactCount(), c.inexact) << how;
  EXPECT_EQ(decoder.malformedCount(), c.malformed) << how;
}

// The same answer however the file is cut into chunks: whole, at every point in two, byte by byte.
TEST_P(DecodeTest, AnyChunking) {
  const DecodeCase& c = GetParam();
  std::vector<std::vector<std::size_t>> cuts = {{}};
  for (std::size_t at = 0; at <= c.file.size(); ++at) cuts.push_back({at});
  std::vector<std::size_t> every;
  for (std::size_t at = 1; at < c.file.size(); ++at) every.push_back(at);
  cuts.push_back(every);
  for (const auto& cut : cuts) {
    JokeDecoder decoder(c.asked);
    std::string got;
    std::size_t from = 0;
    for (std::size_t at : cut) {
      decoder.decode(std::string_view(c.file).substr(from, at - from), got);
      from = at;
    }
    decoder.decode(std::string_view(c.file).substr(from), got);
    decoder.finish(got);
    expectDecoded(c, decoder, got, ::testing::PrintToString(cut));
  }
}

// In place, as the door's reader does it: the output overwrites the input it came from.
TEST_P(DecodeTest, InPlace) {
  const DecodeCase& c = GetParam();
  JokeDecoder decoder(c.asked);
  std::string buffer = c.file;
  const JokeDecoder::Step step = decoder.decode(buffer.data(), buffer.size(), buffer.data(), true);
  EXPECT_EQ(step.consumed, buffer.size());
  expectDecoded(c, decoder, buffer.substr(0, step.written), "in place");
}

INSTANTIATE_TEST_SUITE_P(Files, DecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A cut-short character stays unconsumed until more bytes or the end come.
TEST(JokeDecoder, LeavesACutShortTailUnconsumed) {
  JokeDecoder decoder;
  char bytes[] = "ok\xe2\x95";
  JokeDecoder::Step step = decoder.decode(bytes, 4, bytes, false);
  EXPECT_EQ(step.consumed, 2u);
  EXPECT_EQ(step.written, 2u);
  EXPECT_EQ(decoder.charset(), JokeCharset::kAuto);
  char rest[] = "\xe2\x95\x90";
  step = decoder.decode(rest, 3, rest, false);
  EXPECT_EQ(step.consumed, 3u);
  ASSERT_EQ(step.written, 1u);
  EXPECT_EQ(static_cast<unsigned char>(rest[0]), 0xCD);
  EXPECT_EQ(decoder.charset(), JokeCharset::kUtf8);
}

}  // namespace
}  // namespace gag

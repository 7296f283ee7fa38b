#include "wire/asciicast.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace gag {
namespace {

TEST(Asciicast, JsonEscapingLeavesNoRawControlByteAndOnlyUtf8) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain text", "Knock knock.", "Knock knock."},
      {"quote and backslash", R"(say "C:\DOS")", R"(say \"C:\\DOS\")"},
      {"escape sequence", "\x1b[0;1;44m", "\\u001b[0;1;44m"},
      {"CR LF, tab, bell, DEL", "\r\n\t\a\x7f", "\\u000d\\u000a\\u0009\\u0007\\u007f"},
      {"NUL inside", std::string("a\0b", 3), "a\\u0000b"},
      {"UTF-8 kept: block, accent, emoji", "\xe2\x96\x88\xc3\xa9\xf0\x9f\x98\x80",
       "\xe2\x96\x88\xc3\xa9\xf0\x9f\x98\x80"},
      {"a raw CP437 byte", "\xdb", "\\ufffd"},
      {"a sequence cut short", "\xe2\x96x", "\\ufffd\\ufffdx"},
      {"an overlong slash", "\xc0\xaf", "\\ufffd\\ufffd"},
      {"a surrogate half", "\xed\xa0\x80", "\\ufffd\\ufffd\\ufffd"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jsonEscape(c.in), c.out) << c.name;
  }
}

TEST(Asciicast, HeaderAndEventLinesAreAsciicastVersion2) {
  EXPECT_EQ(asciicastHeader(836697600),
            "{\"version\": 2, \"width\": 80, \"height\": 25, \"timestamp\": 836697600, "
            "\"env\": {\"TERM\": \"ansi\"}}\n");
  // TERM names the caller's terminal as terminfo spells it; a name that could be none is "ansi".
  const std::pair<const char*, const char*> terms[] = {
      {"XTERM-256COLOR", "xterm-256color"}, {"linux", "linux"}, {"", "ansi"},
      {"rxvt-unicode+x.1_2", "rxvt-unicode+x.1_2"}, {"VT100\"}", "ansi"},
      {"bad name", "ansi"}, {"\x1b[2J", "ansi"}};
  for (const auto& [named, term] : terms) {
    EXPECT_NE(asciicastHeader(0, 25, named).find(std::string("\"env\": {\"TERM\": \"") + term + "\"}}\n"),
              std::string::npos)
        << named;
  }
  EXPECT_EQ(asciicastHeader(0, 25, std::string(65, 'x')), asciicastHeader(0, 25))
      << "a name longer than any terminfo's";
  EXPECT_EQ(asciicastEvent(0, "A"), "[0.000, \"o\", \"A\"]\n");
  EXPECT_EQ(asciicastEvent(1234, "\x1b[2;1H"), "[1.234, \"o\", \"\\u001b[2;1H\"]\n");
  EXPECT_EQ(asciicastEvent(61005, ""), "[61.005, \"o\", \"\"]\n");
  EXPECT_EQ(asciicastEvent(-3, "x"), "[0.000, \"o\", \"x\"]\n");  // never before the start
}

}  // namespace
}  // namespace gag

#include "jokefile/check_wording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gag::test {
namespace {

using jokes::LineTally;

// How a long line's rows are counted and told, as the door cuts it: pieces of 76 columns, the
// empty row a line end after a full piece costs, and a wide character that does not fit the
// piece in hand starting the next.
TEST(CheckWording, LongLinesNameTheirRows) {
  struct Case {
    std::string line;  // 'x' a cluster of one column, 'W' one of two
    bool newline;
    uint64_t rows;
    const char* says;  // empty: no warning
  };
  const std::string x75(75, 'x');
  const Case cases[] = {
      {x75, true, 1, ""},
      {x75 + "x", false, 1, ""},
      {x75 + "x", true, 2, "76 characters: shown on 2 rows (76 + an empty row for the line end)"},
      {std::string(100, 'x'), true, 2, "100 characters: shown on 2 rows (76 + 24)"},
      {std::string(152, 'x'), false, 2, "152 characters: shown on 2 rows (2 x 76)"},
      {std::string(153, 'x'), true, 3, "153 characters: shown on 3 rows (2 x 76 + 1)"},
      {x75 + "WW", true, 2, "79 characters: shown on 2 rows (75 + 4)"},
      {std::string(74, 'x') + "W", true, 2,
       "76 characters: shown on 2 rows (76 + an empty row for the line end)"},
      {std::string(38, 'W') + "x" + std::string(38, 'W'), false, 3,
       "153 characters: shown on 3 rows (76 + 75 + 2)"},
  };
  for (const Case& c : cases) {
    jokes::LinePieces pieces;
    for (const char k : c.line) {
      if (k == 'W') {
        pieces.start(2);
      } else {
        pieces.singles(1);
      }
    }
    pieces.end(c.newline);
    uint64_t chars = 0;
    for (const char k : c.line) chars += k == 'W' ? 2 : 1;
    EXPECT_EQ(pieces.rows(), c.rows) << c.line;
    const std::vector<std::string> warnings = jokes::lineWarnings(chars, pieces, {}, false);
    if (*c.says == '\0') {
      EXPECT_TRUE(warnings.empty()) << c.line;
    } else {
      ASSERT_EQ(warnings.size(), 1u) << c.line;
      EXPECT_EQ(warnings[0], std::string(c.says) + "; keep lines to 75");
    }
  }
}

// One of a kind is named with its column; several are counted, the first's column given.
TEST(CheckWording, OneOrManyOfAKind) {
  LineTally one;
  one.controls = 1;
  one.firstControl = 4;
  one.controlByte = 0x1b;
  LineTally many = one;
  many.controls = 3;
  jokes::LinePieces ten;
  ten.singles(10);
  ten.end(true);
  EXPECT_EQ(jokes::lineWarnings(10, ten, one, false),
            std::vector<std::string>{"control byte 0x1B (ESC) at column 4: sent to the caller's "
                                     "terminal as it is, and counted in the centring"});
  EXPECT_EQ(jokes::lineWarnings(10, ten, many, false),
            std::vector<std::string>{"3 control bytes, the first at column 4: sent to the "
                                     "caller's terminal as it is, and counted in the centring"});
}

// The shares round down, so 100 % means every one; a file of ASCII has no line for them.
TEST(CheckWording, SharesOfCharactersBeyondAscii) {
  EXPECT_EQ(jokes::sharesLine(0, 0, 0), "");
  EXPECT_EQ(jokes::sharesLine(3, 1, 3),
            "3 characters beyond ASCII in the jokes: 100 % reach a UTF-8 caller as written, 33 % "
            "a CP437 caller (the rest as base letters, look-alikes or '?')");
  EXPECT_EQ(jokes::sharesLine(200, 0, 199).find("99 % reach a UTF-8 caller"), 42u);
}

// The height warning starts where a 24-row screen ends, and says whether 25 rows hold it.
TEST(CheckWording, JokeHeightAgainstTheScreens) {
  EXPECT_EQ(jokes::jokeWarning(3, 20, true), "");
  EXPECT_NE(jokes::jokeWarning(3, 21, true).find("needs 25: taller than a 24-row screen (a "
                                                 "25-row one holds it)"),
            std::string::npos);
  EXPECT_NE(jokes::jokeWarning(3, 22, true).find("needs 26: taller than a 24-row screen and a "
                                                 "25-row one"),
            std::string::npos);
  EXPECT_EQ(jokes::jokeWarning(7, 0, false), "joke 7 is empty: a run that draws it shows nothing");
  EXPECT_EQ(jokes::jokeWarning(7, 2, false),
            "joke 7 holds only blank lines: a run that draws it shows nothing");
}

// Counts of one read as one: "1 joke", "1 warning", "the 1 byte after it is".
TEST(CheckWording, CountsOfOne) {
  EXPECT_EQ(jokes::summaryLine(1, jokes::JokeCharset::kCp437, 1),
            "1 joke (JOKE_COUNT 1; 0 counts 1), read as CP437, 1 warning");
  EXPECT_EQ(jokes::summaryLine(0, jokes::JokeCharset::kAuto, 2),
            "0 jokes, plain ASCII (reads the same as CP437 or UTF-8), 2 warnings");
  EXPECT_EQ(jokes::summaryLine(40000, jokes::JokeCharset::kUtf8, 0),
            "40000 jokes (JOKE_COUNT 32767; 0 counts 32767), read as UTF-8, 0 warnings");
  EXPECT_NE(jokes::afterEndWarning(1).find("the 1 byte after it is never read"), std::string::npos);
  EXPECT_NE(jokes::afterEndWarning(5).find("the 5 bytes after it are never read"),
            std::string::npos);
  EXPECT_EQ(jokes::headingNote(1, 1), "line 1 comes before the first separator: a heading, never "
                                      "shown");
  EXPECT_EQ(jokes::headingNote(1, 9), "lines 1-9 come before the first separator: a heading, "
                                      "never shown");
}

}  // namespace
}  // namespace gag::test

#include "jokefile/importer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jokefile/file_check.h"
#include "jokefile/joke_lines.h"
#include "text_checks.h"

namespace gag::test {
namespace {

using jokes::ImportSettings;
using jokes::ImportSource;
using jokes::JokeCharset;
using jokes::JokeImporter;
using jokes::TextLine;

const std::string kSep = std::string(75, '_') + "\n";
const std::string kHeading =
    "Jokes (CP437: \x82) imported by gagspinner-jokes from in. Nothing above the first separator "
    "is shown.\n";
const std::string kUtf8Heading =
    "Jokes (UTF-8: \xc3\xa9) imported by gagspinner-jokes from in. Nothing above the first "
    "separator is shown.\n";

// The joke file import writes for `input`, fed `chunk` bytes at a time.
std::string imported(const std::string& input, ImportSettings settings = {},
                     std::size_t chunk = 0) {
  std::string out;
  JokeImporter importer(settings, [&](std::string_view bytes) { out += bytes; });
  importer.writeHeading({"in"});
  importer.startFile();
  if (chunk == 0) chunk = input.size() + 1;
  for (std::size_t at = 0; at < input.size(); at += chunk) importer.feed(input.substr(at, chunk));
  importer.endFile();
  return out;
}

TextLine line(std::string_view ascii) {
  TextLine l;
  for (const char c : ascii) l.push_back({static_cast<char32_t>(c), static_cast<unsigned char>(c)});
  return l;
}

std::string text(const TextLine& l) {
  std::string s;
  for (const auto& c : l) s += static_cast<char>(c.cp437);
  return s;
}

TEST(Import, FortuneCookiesBecomeJokes) {
  // As strfile splits them: only a line of just "%" ends a cookie; empty cookies vanish;
  // blank lines at a cookie's ends go, those inside stay.
  const std::string fortunes =
      "first\n%\n\nsecond,\n\ntwo lines\n\n%\n%\n%DCL-MEM-BAD, 100%\n%\r\nlast, no newline";
  EXPECT_EQ(imported(fortunes), kHeading + kSep + "first\n" + kSep + "second,\n\ntwo lines\n" +
                                    kSep + "%DCL-MEM-BAD, 100%\n" + kSep + "last, no newline\n");
  for (const std::size_t chunk : {1, 2, 5}) {
    EXPECT_EQ(imported(fortunes, {}, chunk), imported(fortunes)) << "chunk " << chunk;
  }
}

TEST(Import, ParagraphsAreSplitAtBlankLines) {
  ImportSettings settings;
  settings.from = ImportSource::kParagraphs;
  EXPECT_EQ(imported("\n\none\nstill one\n \t \ntwo\n%\n\n\n\nthree\n", settings),
            kHeading + kSep + "one\nstill one\n" + kSep + "two\n%\n" + kSep + "three\n");
}

TEST(Import, TerminalTricksAreResolved) {
  // Overstruck underlines and bold keep the letters, a bell goes, tabs reach the next stop of
  // 8, trailing blanks go, and a ^Z ends the file as in DOS.
  EXPECT_EQ(imported("a *___\b\b\bnot* b\x07\n\t-- X\b"
                     "X\tY   \n\x1a"
                     "after\n"),
            kHeading + kSep + "a *not* b\n        -- X    Y\n");
  // A wide character takes two columns: either half overstruck takes it all, as on a terminal.
  ImportSettings utf8;
  utf8.utf8Output = true;
  const std::string zhong = "\xe4\xb8\xad";  // 中
  EXPECT_EQ(imported(zhong + "\bx\n", utf8), kUtf8Heading + kSep + " x\n");
  EXPECT_EQ(imported("ab\b\b" + zhong + "\n", utf8), kUtf8Heading + kSep + zhong + "\n");
  EXPECT_EQ(imported(zhong + zhong + "\b\b\bx\n", utf8), kUtf8Heading + kSep + " x" + zhong + "\n");
  EXPECT_EQ(imported("a" + zhong + "\b\b\b" + zhong + "b\n", utf8),
            kUtf8Heading + kSep + zhong + "b\n");
  // Two wide Hangul jamo make one cluster of four columns: any column overstruck takes it all.
  const std::string jamo = "\xe1\x84\x84\xe1\x84\xbb";
  EXPECT_EQ(imported(jamo + "\b\bx\n", utf8), kUtf8Heading + kSep + "  x\n");
  EXPECT_EQ(imported(jamo + "\b\b\bx\n", utf8), kUtf8Heading + kSep + " x\n");
}

TEST(Import, CharsetsOfInputAndOutput) {
  const std::string utf8 = "caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d \xc2\xa0nbsp\n";
  // CP437 by default: é is 0x82, curly quotes straight, the no-break space a blank (its CP437
  // byte 0xFF is telnet's).
  EXPECT_EQ(imported(utf8), kHeading + kSep + "caf\x82 \"quoted\"  nbsp\n");
  ImportSettings keep;
  keep.utf8Output = true;
  // UTF-8 kept as written: the door shows each caller what its terminal can.
  EXPECT_EQ(imported(utf8, keep),
            kUtf8Heading + kSep + "caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d  nbsp\n");
  // Marks and characters CP437 lacks stay too.
  EXPECT_EQ(imported("\xd0\x9f\xd1\x80\xd0\xb8 e\xcc\x81 \xf0\x9f\x98\x80\n", keep),
            kUtf8Heading + kSep + "\xd0\x9f\xd1\x80\xd0\xb8 e\xcc\x81 \xf0\x9f\x98\x80\n");
  // A CP437 input file written as UTF-8.
  EXPECT_EQ(imported("caf\x82\n", keep), kUtf8Heading + kSep + "caf\xc3\xa9\n");
}

// CP437 output counts what it had to write in place of characters CP437 lacks.
TEST(Import, CountsWhatCp437OutputReplaced) {
  std::string out;
  JokeImporter importer({}, [&](std::string_view bytes) { out += bytes; });
  importer.writeHeading({"in"});
  importer.startFile();
  importer.feed("\xd0\x9f\xd1\x80 caf\xc3\xa9\n%\nplain\n%\n\xc5\x81\xc3\xb3" "d\xc5\xba e\xe2\x80\x8b\n");
  importer.endFile();
  const JokeImporter::Replaced& r = importer.replaced();
  EXPECT_EQ(r.unknown, 2u);  // П р
  EXPECT_EQ(r.nearest, 2u);  // Ł ź
  EXPECT_EQ(r.dropped, 1u);  // the zero-width space
  EXPECT_EQ(r.jokes, 2u);
  EXPECT_EQ(importer.replacedNote(),
            "5 characters of 2 jokes had no CP437 form: 2 written as the base letter or a "
            "look-alike, 2 as '?', 1 marks left out (import --utf-8 keeps every character)");
}

// A CP437 import writes what the door sends a CP437 caller: a grapheme cluster at a time, in
// NFC, stand-ins of several characters, one '?' for a cluster it has nothing for; and counts
// each cluster once.
TEST(Import, Cp437OutputIsWhatTheDoorSends) {
  struct Case {
    const char* name;
    std::string input;
    std::string written;
    uint64_t nearest, unknown, dropped;
  } const cases[] = {
      {"decomposed accent", "cafe\xcc\x81 o\xcc\x88\n", "caf\x82 \x94", 0, 0, 0},
      {"mark with no letter", "\xcc\x81x\n", "x", 0, 0, 1},
      {"accent CP437 lacks", "s\xcc\xa6 \xc8\x99\n", "s s", 2, 0, 0},
      {"emoji ZWJ sequence",
       "a \xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 b\n",
       "a ? b", 0, 1, 0},
      {"emoji with skin tone", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd!\n", "?!", 0, 1, 0},
      {"flag", "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7\n", "?", 0, 1, 0},
      {"ligature and ellipsis", "c\xc5\x93ur\xe2\x80\xa6\n", "coeur...", 2, 0, 0},
      {"CP437's own", "\xe2\x94\x80\xc3\xa9\xce\xb1\n", "\xc4\x82\xe0", 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::string out;
    JokeImporter importer({}, [&](std::string_view bytes) { out += bytes; });
    importer.startFile();
    importer.feed(c.input);
    importer.endFile();
    EXPECT_EQ(printable(out), printable(kSep + c.written + "\n")) << c.name;
    const JokeImporter::Replaced& r = importer.replaced();
    EXPECT_EQ(r.nearest, c.nearest) << c.name;
    EXPECT_EQ(r.unknown, c.unknown) << c.name;
    EXPECT_EQ(r.dropped, c.dropped) << c.name;
    EXPECT_EQ(r.jokes, c.nearest + c.unknown + c.dropped > 0 ? 1u : 0u) << c.name;
  }
}

// Whether a cookie is a drawing is judged on what it holds, not on the '?'s CP437 writes for it:
// Russian or Chinese prose with a long line is wrapped and kept, as a UTF-8 import keeps it.
TEST(Import, Cp437OutputJudgesShapeByTheText) {
  std::string russian, chinese;
  for (int i = 0; i < 8; ++i) {
    russian += "\xd0\x9a\xd0\xbe\xd1\x82 \xd1\x81\xd0\xbf\xd0\xb8\xd1\x82 \xd0\xbd\xd0\xb0 "
               "\xd0\xb4\xd0\xb8\xd0\xb2\xd0\xb0\xd0\xbd\xd0\xb5. ";  // Кот спит на диване.
    chinese += "\xe7\x8c\xab\xe5\x9c\xa8\xe7\x9d\xa1\xe8\xa7\x89\xe3\x80\x82 ";  // 猫在睡觉。
  }
  struct Case {
    const char* name;
    std::string input;
    uint64_t jokes, tooWide;
  } const cases[] = {
      {"Russian prose", russian + "\n", 1, 0},
      {"Chinese prose", chinese + "\n", 1, 0},
      {"a drawing of symbols is still one", std::string(90, '#') + "\n" + std::string(90, '?') + "\n",
       0, 1},
  };
  for (const bool utf8 : {false, true}) {
    for (const Case& c : cases) {
      ImportSettings settings;
      settings.utf8Output = utf8;
      std::string out;
      JokeImporter importer(settings, [&](std::string_view bytes) { out += bytes; });
      importer.startFile();
      importer.feed(c.input);
      importer.endFile();
      EXPECT_EQ(importer.jokes(), c.jokes) << c.name << " utf8 " << utf8;
      EXPECT_EQ(importer.tooWide(), c.tooWide) << c.name << " utf8 " << utf8;
    }
  }
}

// UTF-8 output is wrapped by the columns a terminal gives it: a wide character takes two and is
// never cut in half, a mark or joiner none.
TEST(Import, Utf8OutputWrapsAtColumns) {
  const std::string zhong = "\xe4\xb8\xad";  // 中, two columns
  const std::string eAcute = "e\xcc\x81";      // one column, two characters
  const std::string family =
      "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7";  // two
  auto times = [](const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
  };
  struct Case {
    const char* name;
    std::string input;
    std::string written;  // the rows, at --width 11: at most 10 columns each
  } const cases[] = {
      {"wide characters fit by columns", times(zhong, 5), times(zhong, 5)},
      {"a line of wide characters is cut", times(zhong, 8), times(zhong, 5) + "\n" + times(zhong, 3)},
      {"never inside a wide character", "a" + times(zhong, 5), "a" + times(zhong, 4) + "\n" + zhong},
      // Three words of four columns: two fit a row, and the last row takes one from the first.
      {"words by columns", "\xe4\xb8\xad\xe6\x96\x87 \xe4\xb8\xad\xe6\x96\x87 \xe4\xb8\xad\xe6\x96\x87",
       "\xe4\xb8\xad\xe6\x96\x87\n\xe4\xb8\xad\xe6\x96\x87 \xe4\xb8\xad\xe6\x96\x87"},
      {"marks take no column", times(eAcute, 10), times(eAcute, 10)},
      {"marks are never cut off", times(eAcute, 12), times(eAcute, 10) + "\n" + times(eAcute, 2)},
      // Six columns for a family of three, as most terminals draw it.
      {"an emoji sequence is as wide as its emoji", times(family, 2) + "x",
       family + "\n" + family + "x"},
  };
  ImportSettings settings;
  settings.utf8Output = true;
  settings.width = 11;
  for (const Case& c : cases) {
    std::string out;
    JokeImporter importer(settings, [&](std::string_view bytes) { out += bytes; });
    importer.startFile();
    importer.feed(c.input + "\n");
    importer.endFile();
    EXPECT_EQ(printable(out), printable(kSep + c.written + "\n")) << c.name;
  }
}

// A cookie or paragraph with nothing left to show once cleaned is no joke: it is left out and
// counted, whatever the charsets, the source form and the width; a joke beside it stays.
TEST(Import, WhatShowsNothingIsLeftOutAndCounted) {
  const std::string fullwidthLowLine = "\xef\xbc\xbf";  // ＿, two columns
  struct Case {
    const char* name;
    std::string input;
    ImportSource from;
    JokeCharset charset;
    bool utf8;
    int width;
    uint64_t jokes, nothingToShow;
  } const cases[] = {
      // Control codes, escape sequences and not-UTF-8 bytes, as the fuzzer found it: an escape
      // sequence took the first column of a wide character and left its second behind.
      {"escape sequences and controls",
       std::string("\x0e\x16\xef\xbc\xbf\n\x16\x00\x1b\xff\xff\x2f\x01\n\n\n\x00\x1b\xff\xff"
                   "\x2f\x29\xef\xbc\xbf\n\x16\x00\x1b\xff\x00\x00\x00\x00\x00",
                   31),
       ImportSource::kParagraphs, JokeCharset::kUtf8, true, 76, 1, 1},
      {"half a wide character after an escape", "\x1b)" + fullwidthLowLine + "\n\nx\n",
       ImportSource::kParagraphs, JokeCharset::kUtf8, true, 76, 1, 1},
      {"escape sequences alone, CP437", "\x1b[1;33m\x1b[0m\n%\nx\n%\n\x1b(B\x1b[2J\n",
       ImportSource::kFortune, JokeCharset::kCp437, false, 76, 1, 2},
      {"blank lines and controls", "\n \t\x07\n\n%\nx\n", ImportSource::kFortune, JokeCharset::kAuto,
       false, 3, 1, 1},
      {"zero-width characters and marks", "\xe2\x80\x8b\xcc\x81\xef\xbb\xbf\n%\nx\n",
       ImportSource::kFortune, JokeCharset::kUtf8, false, 20, 1, 1},
      {"zero-width characters and marks, UTF-8 out", "\xe2\x80\x8b\xcc\x81\n\nx\n",
       ImportSource::kParagraphs, JokeCharset::kUtf8, true, 20, 1, 1},
      // No-break spaces are blanks: a cookie of them is an empty one.
      {"no-break spaces", "\xc2\xa0\xc2\xa0\n%\nx\n", ImportSource::kFortune, JokeCharset::kAuto,
       true, 76, 1, 0},
      // Two "%" lines in a row, or with blank lines between them, hold no cookie at all.
      {"an empty cookie is none", "x\n%\n%\n\n \t\n%\ny\n", ImportSource::kFortune,
       JokeCharset::kAuto, false, 76, 2, 0},
  };
  for (const Case& c : cases) {
    ImportSettings settings;
    settings.from = c.from;
    settings.charset = c.charset;
    settings.utf8Output = c.utf8;
    settings.width = c.width;
    std::string out;
    JokeImporter importer(settings, [&](std::string_view bytes) { out += bytes; });
    importer.writeHeading({"in"});
    importer.startFile();
    importer.feed(c.input);
    importer.endFile();
    EXPECT_EQ(importer.jokes(), c.jokes) << c.name;
    EXPECT_EQ(importer.nothingToShow(), c.nothingToShow) << c.name;
    // What is written, check passes: no joke of blank lines.
    std::vector<std::string> warnings;
    jokes::FileChecker checker(JokeCharset::kAuto, [&](const jokes::Finding& f) {
      if (f.warning) warnings.push_back(f.message);
    });
    checker.feed(out);
    checker.finish();
    EXPECT_EQ(warnings, std::vector<std::string>{}) << c.name << "\n" << printable(out);
    EXPECT_EQ(checker.jokes(), c.jokes) << c.name;
  }
}

// Escape sequences go whole: none is left half, as "[33m" shown as text.
TEST(Import, EscapeSequencesAreStrippedWhole) {
  EXPECT_EQ(imported("\x1b[1;33mYellow\x1b[0m and \x1b(B plain \xc2\x9b" "2Jx\n"),
            kHeading + kSep + "Yellow and  plain x\n");
}

TEST(Import, LinesStartingWithUnderscoreAreNotSeparators) {
  EXPECT_EQ(imported("_init()\n"), kHeading + kSep + " _init()\n");
  // A full-width low line is shown as '_' too.
  EXPECT_EQ(imported("\xef\xbc\xbfinit()\n"), kHeading + kSep + " _init()\n");
}

struct WrapCase {
  const char* name;
  std::string in;
  int most;
  std::vector<std::string> out;
};
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class WrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, BreaksAtWordsWithinTheWidth) {
  std::vector<std::string> got;
  for (const TextLine& l : jokes::wrapLine(line(GetParam().in), GetParam().most)) {
    got.push_back(text(l));
  }
  EXPECT_EQ(got, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WrapTest,
    ::testing::Values(WrapCase{"Fits", "exactly ten", 11, {"exactly ten"}},
                      WrapCase{"BlankAtTheLimit", "aaaa bbbb cccc", 9, {"aaaa bbbb", "cccc"}},
                      WrapCase{"BlanksCollapseAtTheBreak", "aaaa    bbbb", 6, {"aaaa", "bbbb"}},
                      WrapCase{"LongWordIsCut", "abcdefghij kl", 4, {"abcd", "efgh", "ij", "kl"}},
                      WrapCase{"IndentKept",
                               "  -- Mark Twain, Pudd'nhead",
                               16,
                               {"  -- Mark Twain,", "  Pudd'nhead"}},
                      WrapCase{"WideIndentDropped", "          ab cd", 12, {"          ab", "cd"}},
                      WrapCase{"IndentWiderThanTheLine", std::string(30, ' ') + "ab", 12, {"ab"}},
                      WrapCase{"UnderscoreAfterBreak", "word _under", 6, {"word", " _unde", "r"}}),
    [](const auto& p) { return std::string(p.param.name); });

// What import writes, check passes: no line it warns about, whatever the input, at any width.
TEST(Import, OutputPassesTheCheck) {
  // The first line: a box line, then bytes that are not UTF-8; in CP437 they are C4 98 80, which
  // starts like UTF-8.
  const std::string awkward = "\xe2\x94\x80\x98\x80\n" + std::string(200, 'w') + "\n" +
                              std::string(300, ' ') + "x\n" + "tab\tin\x1b[31m\x01\r\n" +
                              "\xef\xbb\xbf"
                              "bom inside\n" +
                              "\xf0\x9f\x98\x80 emoji \xc4\x81\xc2\xa0\n" + "_\n%\n\n%\n";
  for (const int width : {jokes::kMinWidth, 20, 76}) {
    for (const bool utf8 : {false, true}) {
      ImportSettings settings;
      settings.width = width;
      settings.utf8Output = utf8;
      const std::string out = imported(awkward, settings);
      std::vector<std::string> warnings;
      jokes::FileChecker checker(JokeCharset::kAuto, [&](const jokes::Finding& f) {
        if (f.warning && f.message.find(" rows; ") == std::string::npos)
          warnings.push_back(f.message);
      });
      checker.feed(out);
      checker.finish();
      EXPECT_EQ(warnings, std::vector<std::string>{})
          << "width " << width << " utf8 " << utf8 << "\n"
          << printable(out);
      EXPECT_EQ(checker.jokes(), 1u);
      // The heading settles the charset the door reads the file as.
      EXPECT_EQ(checker.charset(), utf8 ? JokeCharset::kUtf8 : JokeCharset::kCp437);
    }
  }
}

}  // namespace
}  // namespace gag::test

#include "jokefile/file_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_checks.h"

namespace gag::test {
namespace {

using jokes::FileChecker;
using jokes::Finding;
using jokes::JokeCharset;

const std::string kSep = "______\n";

// What the checker reports for `text`, as "LINE: warning: message" lines, fed `chunk` bytes
// at a time; the summary last.
std::vector<std::string> checked(const std::string& text, JokeCharset charset = JokeCharset::kAuto,
                                 std::size_t chunk = 0) {
  std::vector<std::string> lines;
  FileChecker checker(charset, [&](const Finding& f) {
    lines.push_back(std::to_string(f.line) + (f.warning ? ": warning: " : ": note: ") + f.message);
  });
  if (chunk == 0) chunk = text.size() + 1;
  for (std::size_t at = 0; at < text.size(); at += chunk) checker.feed(text.substr(at, chunk));
  checker.finish();
  lines.push_back(checker.summary());
  return lines;
}

std::vector<std::string> warningsOf(const std::vector<std::string>& lines) {
  std::vector<std::string> warnings;
  for (const auto& line : lines) {
    if (line.find(": warning: ") != std::string::npos) warnings.push_back(line);
  }
  return warnings;
}

std::string joke(int lines) {
  std::string text = kSep;
  for (int i = 0; i < lines; ++i) text += "line " + std::to_string(i + 1) + "\n";
  return text;
}

struct WarningCase {
  const char* name;
  std::string text;
  std::string where;  // "LINE: warning: " and the start of what it says
  std::string says;   // a piece of the message
};
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class FileCheckWarningTest : public ::testing::TestWithParam<WarningCase> {};

// Each surprise alone in a small file: exactly one warning, on the right line, saying what the
// door does with it, whichever way the bytes arrive.
TEST_P(FileCheckWarningTest, ReportsOnceOnItsLine) {
  const WarningCase& c = GetParam();
  for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
    const auto warnings = warningsOf(checked(c.text, JokeCharset::kAuto, chunk));
    ASSERT_EQ(warnings.size(), 1u)
        << "chunk " << chunk << ": " << ::testing::PrintToString(warnings);
    EXPECT_TRUE(warnings[0].starts_with(c.where)) << warnings[0] << "\n" << printable(c.text);
    EXPECT_EQ(missingInOrder(warnings[0], {c.says}), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Surprises, FileCheckWarningTest,
    ::testing::Values(
        WarningCase{"LineOf76", "head\n" + kSep + std::string(76, 'x') + "\n", "3: warning: 76 ",
                    "2 rows (76 + an empty row for the line end)"},
        WarningCase{"LineOf100", kSep + "a\n" + std::string(100, 'x') + "\n", "3: warning: 100 ",
                    "2 rows (76 + 24)"},
        WarningCase{"LineOf152NoNewline", kSep + std::string(152, 'x'), "2: warning: 152 ",
                    "2 rows (2 x 76)"},
        // A wide character that does not fit the piece in hand starts the next, as the door
        // cuts it: 75 columns, then 4.
        WarningCase{"WideCharacterAtTheCut",
                    kSep + std::string(75, 'x') + "\xe7\x8c\xab\xe7\x8c\xab\n", "2: warning: 79 ",
                    "2 rows (75 + 4)"},
        WarningCase{"Tab", kSep + "a\tb\tc\n", "2: warning: 2 tabs, the first at column 2",
                    "centred as one column"},
        WarningCase{"Escape", kSep + "\x1b[31mred\n",
                    "2: warning: control byte 0x1B (ESC) at "
                    "column 1",
                    "sent to the caller's terminal as it is"},
        WarningCase{"Bell", kSep + "ding\x07\n", "2: warning: control byte 0x07 (^G) at column 5",
                    ""},
        WarningCase{"Nul", kSep + std::string("ab\0cd\n", 6), "2: warning: NUL byte at column 3",
                    "only up to its first NUL"},
        WarningCase{"LoneCr", kSep + "over\rwrite\r\n", "2: warning: carriage return at column 5",
                    "back to column 1"},
        WarningCase{"Utf8InACp437File", kSep + "caf\x82\n" + "caf\xc3\xa9 \xe2\x94\x80\n",
                    "3: warning: 2 UTF-8 characters, the first at column 4",
                    "? The file reads as CP437"},
        WarningCase{"Cp437TelnetByte",
                    kSep + "a\xff"
                           "b\n",
                    "2: warning: byte 0xFF", "--telnet"},
        WarningCase{"EmptyJoke", kSep + "one\n" + kSep + kSep + "three\n",
                    "3: warning: joke 2 is empty", "shows nothing"},
        WarningCase{"TrailingSeparator", kSep + "one\n" + kSep, "3: warning: joke 2 is empty", ""},
        WarningCase{"BlankJoke", kSep + "one\n" + kSep + "\n   \n" + kSep + "three\n",
                    "3: warning: joke 2 holds only blank lines", ""},
        WarningCase{"TallFor24", joke(1) + joke(21), "3: warning: joke 2 takes 21 rows",
                    "it needs 25: taller than a 24-row screen (a 25-row one holds it)"},
        WarningCase{"TallFor25", joke(22), "1: warning: joke 1 takes 22 rows",
                    "taller than a 24-row screen and a 25-row one"},
        WarningCase{"Bom", "\xef\xbb\xbf" + kSep + "one\n", "1: warning: ", "byte-order mark"},
        WarningCase{"TextAfterCtrlZ",
                    kSep +
                        "one\n\x1a"
                        "left over\n" +
                        kSep + "two\n",
                    "3: warning: a ^Z", "the 21 bytes after it are never read"},
        WarningCase{"NoSeparator", "just text\n", "1: warning: no separator", ""},
        WarningCase{"FortuneFileWithALineStartingWithUnderscore", "one\n%\n_init\n%\ntwo\n%\n",
                    "1: warning: 3 lines of just '%' but only 1 separator", "import"},
        WarningCase{"FortuneFile", "one\n%\ntwo\n%\n", "1: warning: no separator",
                    "gagspinner-jokes import"}),
    [](const auto& p) { return std::string(p.param.name); });

// A UTF-8 file is counted in characters, as the door decodes it, not in bytes.
TEST(FileCheck, Utf8LinesAreMeasuredInCharacters) {
  std::string e75;
  for (int i = 0; i < 75; ++i) e75 += "\xc3\xa9";  // é
  EXPECT_EQ(warningsOf(checked(kSep + e75 + "\n")).size(), 0u);
  const auto long76 = warningsOf(checked(kSep + e75 + "\xc3\xa9\n"));
  ASSERT_EQ(long76.size(), 1u);
  EXPECT_EQ(missingInOrder(long76[0], {"76 characters"}), "");
  // Read as CP437 the same bytes are 150 characters, and UTF-8 the door does not decode.
  const auto asCp437 = warningsOf(checked(kSep + e75 + "\n", JokeCharset::kCp437));
  ASSERT_EQ(asCp437.size(), 2u);
  EXPECT_EQ(missingInOrder(asCp437[0], {"150 characters"}), "");
  EXPECT_EQ(missingInOrder(asCp437[1], {"75 UTF-8 characters", "(--joke-charset cp437)"}), "");
}

// A UTF-8 file is measured in the columns a UTF-8 caller's terminal gives each grapheme
// cluster, as the door cuts its rows: a wide character two, a mark or joiner none.
TEST(FileCheck, Utf8LinesAreMeasuredInColumns) {
  auto times = [](const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
  };
  const std::string zhong = "\xe4\xb8\xad";
  const std::string family = "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9";
  struct Case {
    const char* name;
    std::string line;
    std::string warning;  // empty: it fits one row
  } const cases[] = {
      {"wide characters that fit", times(zhong, 37) + "x", ""},
      {"wide characters that do not", times(zhong, 38), "76 characters: shown on 2 rows"},
      {"fifty wide characters", times(zhong, 50), "100 characters: shown on 2 rows"},
      {"marks take no column", times("e\xcc\x81", 75), ""},
      {"zero-width spaces take none", times("a\xe2\x80\x8b", 75), ""},
      {"a vowel sign takes its own column", times("\xe0\xa4\x95\xe0\xa4\xbf", 38),
       "76 characters: shown on 2 rows"},
      // Two columns for each emoji of a ZWJ sequence, as most terminals draw it.
      {"emoji sequences that fit", times(family, 18) + "xxx", ""},
      {"emoji sequences that do not", times(family, 19), "76 characters: shown on 2 rows"},
  };
  for (const Case& c : cases) {
    const auto warnings = warningsOf(checked(kSep + c.line + "\n"));
    if (c.warning.empty()) {
      EXPECT_EQ(warnings.size(), 0u) << c.name;
    } else {
      ASSERT_EQ(warnings.size(), 1u) << c.name;
      EXPECT_EQ(missingInOrder(warnings[0], {c.warning}), "") << c.name;
    }
  }
}

// Characters CP437 lacks are no fault of the file: a UTF-8 caller sees them as written, and the
// summary says how many a CP437 caller sees as written.
TEST(FileCheck, SharesOfWhatEachCallerSeesAsWritten) {
  struct Case {
    const char* name;
    std::string text;
    std::string shares;
  };
  const Case cases[] = {
      {"ASCII", kSep + "plain\n", ""},
      {"CP437 has them", kSep + "caf\xc3\xa9 \xe2\x95\x94\n", "2 characters beyond ASCII in the "
       "jokes: 100 % reach a UTF-8 caller as written, 100 % a CP437 caller"},
      {"Russian", kSep + "\xd0\x9f\xd1\x80\xd0\xb8 \xc3\xa9\n", "4 characters beyond ASCII in "
       "the jokes: 100 % reach a UTF-8 caller as written, 25 % a CP437 caller"},
      {"not in the heading", "Jokes \xe2\x84\xa2\n" + kSep + "caf\xc3\xa9\n", "1 character "},
      {"marks alone are not counted", kSep + "\xcc\x81zero\xe2\x80\x8bwidth\n", ""},
      {"a decomposed letter is one", kSep + "cafe\xcc\x81\n", "1 character beyond ASCII in "
       "the jokes: 100 % reach a UTF-8 caller as written, 100 % a CP437 caller"},
      {"an emoji sequence is one", kSep + "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\n",
       "1 character beyond ASCII in the jokes: 100 % reach a UTF-8 caller as written, 0 % a "
       "CP437 caller"},
      {"a stand-in is no CP437 character", kSep + "c\xc5\x93ur \xc3\xa9\n", "2 characters beyond "
       "ASCII in the jokes: 100 % reach a UTF-8 caller as written, 50 % a CP437 caller"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> warnings;
    jokes::FileChecker checker(JokeCharset::kAuto, [&](const jokes::Finding& f) {
      if (f.warning) warnings.push_back(f.message);
    });
    checker.feed(c.text);
    checker.finish();
    EXPECT_EQ(warnings, std::vector<std::string>{}) << c.name;
    EXPECT_EQ(checker.shares().substr(0, c.shares.size()), c.shares) << c.name;
    if (c.shares.empty()) {
      EXPECT_EQ(checker.shares(), "") << c.name;
    }
  }
}

// A file in another code page, read as CP437, is named for what it likely is.
TEST(FileCheck, HighBytesOfAnotherCodePageAreNamed) {
  // "Привет, как дела? Хорошо, спасибо." in each code page, twice.
  const std::string koi8 = "\xf0\xd2\xc9\xd7\xc5\xd4, \xcb\xc1\xcb \xc4\xc5\xcc\xc1? "
                           "\xe8\xcf\xd2\xcf\xdb\xcf, \xd3\xd0\xc1\xd3\xc9\xc2\xcf.\n";
  const std::string cp866 = "\x8f\xe0\xa8\xa2\xa5\xe2, \xaa\xa0\xaa \xa4\xa5\xab\xa0? "
                            "\x95\xae\xe0\xae\xe8\xae, \xe1\xaf\xa0\xe1\xa8\xa1\xae.\n";
  const std::string cp1251 = "\xcf\xf0\xe8\xe2\xe5\xf2, \xea\xe0\xea \xe4\xe5\xeb\xe0? "
                             "\xd5\xee\xf0\xee\xf8\xee, \xf1\xef\xe0\xf1\xe8\xe1\xee.\n";
  struct Case {
    const char* name;
    std::string joke;
    const char* named;  // empty: nothing said
  };
  const Case cases[] = {
      {"koi8-r", koi8 + koi8, "koi8-r"},
      {"cp866", cp866 + cp866, "cp866"},
      {"windows-1251", cp1251 + cp1251, "windows-1251"},
      {"latin-1", std::string("Gr\xfc\xdf" "e aus K\xf6ln, sch\xf6ne Gr\xfc\xdf" "e, \xe9t\xe9 \xe0 Qu\xe9" "bec, na\xefve fa\xe7" "ade, \xfc" "ber M\xfcnchen.\n") + "Gr\xfc\xdf" "e aus K\xf6ln, sch\xf6ne Gr\xfc\xdf" "e, \xe9t\xe9 \xe0 Qu\xe9" "bec, na\xefve fa\xe7" "ade, \xfc" "ber M\xfcnchen.\n", "windows-1252"},
      {"CP437 accents", "Gr\x81\xe1" "e aus K\x94ln, sch\x94ne Gr\x81\xe1" "e, \x82t\x82 \x85 Qu\x82" "bec, na\x8bve fa\x87" "ade, \x81" "ber M\x81nchen.\n", ""},
      {"CP437 box art", std::string("\xc9") + std::string(30, '\xcd') + "\xbb\n\xba  \xdb\xb2\xb1\xb0"
                        "  \xba\n\xc8" + std::string(30, '\xcd') + "\xbc\n", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> warnings;
    jokes::FileChecker checker(JokeCharset::kAuto, [&](const jokes::Finding& f) {
      if (f.warning) warnings.push_back(f.message);
    });
    checker.feed(kSep + c.joke);
    checker.finish();
    if (*c.named == '\0') {
      EXPECT_EQ(warnings, std::vector<std::string>{}) << c.name;
    } else {
      ASSERT_EQ(warnings.size(), 1u) << c.name;
      EXPECT_EQ(missingInOrder(warnings[0], {" not CP437", std::string("--joke-charset ") + c.named}),
                "")
          << warnings[0];
    }
  }
}

// What the door takes in its stride is not reported: heading and separator lines however long,
// CR LF, a trailing ^Z, jokes that just fit a 24-row screen, blanks at the start of a line.
TEST(FileCheck, CleanFilesHaveNoWarnings) {
  const std::vector<std::string> clean = {
      "heading\twith a tab and \x1b escape and " + std::string(90, '-') + "\n" + kSep + "one\n",
      std::string(200, '_') + "\n" + "one\n" + std::string(80, '_') +
          "tail of the separator\ntwo\n",
      "head\r\n______\r\none\r\n______\r\ntwo\r\n\x1a",
      joke(20) + joke(1),
      kSep + " _ not a separator\n" + std::string(75, 'x') + "\n",
      kSep + "caf\xc3\xa9 \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\n",
      kSep + "last line without newline",
      kSep + std::string(76, 'x'),  // 76 and the end of the file: one row
      kSep + "\x82 CP437 art: \xdb\xb2\xb1\xb0 \xc8\xbc\n",
  };
  for (const auto& text : clean) {
    EXPECT_EQ(warningsOf(checked(text)), std::vector<std::string>{}) << printable(text);
  }
}

TEST(FileCheck, SummaryGivesJokeCountAndCharset) {
  EXPECT_EQ(checked("head\n" + joke(1) + joke(2) + joke(3)).back(),
            "3 jokes (JOKE_COUNT 3; 0 counts 3), plain ASCII (reads the same as CP437 or UTF-8), "
            "0 warnings");
  EXPECT_EQ(
      missingInOrder(checked(kSep + "caf\xc3\xa9\n").back(), {"1 joke (JOKE_COUNT 1; 0 counts 1), "
                                                              "read as UTF-8, 0 warnings"}),
      "");
  EXPECT_EQ(missingInOrder(checked(kSep + "caf\x82\n").back(), {"read as CP437"}), "");
  EXPECT_EQ(missingInOrder(checked(kSep + "caf\xc3\xa9\n", JokeCharset::kCp437).back(),
                           {"read as CP437"}),
            "");
  EXPECT_EQ(missingInOrder(checked("").back(), {"0 jokes"}), "");
}

// Rows are pieces: a joke of one long line is as tall as the rows it is split into.
TEST(FileCheck, JokeHeightCountsEveryPiece) {
  const auto warnings = warningsOf(checked(kSep + std::string(76 * 21 - 1, 'x') + "\n"));
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(missingInOrder(warnings[0], {"shown on 21 rows (20 x 76 + 75)"}), "");
  EXPECT_EQ(missingInOrder(warnings[1], {"joke 1 takes 21 rows"}), "");
}

// As in the door: a NUL in a line's last piece makes the next line more of it, so a separator
// there counts for nothing, while a NUL in an earlier piece does not.
TEST(FileCheck, NulInTheLastPieceJoinsTheNextLine) {
  const std::string nul(1, '\0');
  EXPECT_EQ(
      missingInOrder(checked(kSep + "ab" + nul + "cd\n" + kSep + "two\n").back(), {"1 joke "}), "");
  EXPECT_EQ(
      missingInOrder(checked(kSep + nul + std::string(80, 'x') + "\n" + kSep + "two\n").back(),
                     {"2 jokes "}),
      "");
}

TEST(FileCheck, SeparatorsAfterCtrlZDoNotCount) {
  EXPECT_EQ(missingInOrder(checked(joke(1) + "\x1a" + joke(1)).back(), {"1 joke "}), "");
}

TEST(FileCheck, HeadingIsANoteNotAWarning) {
  const auto lines = checked("title\n\nby me\n" + joke(1));
  EXPECT_EQ(lines.front(),
            "1: note: lines 1-3 come before the first separator: a heading, "
            "never shown");
  EXPECT_EQ(missingInOrder(lines.back(), {"0 warnings"}), "");
}

TEST(FileCheck, CountsPastSixteenBitsAreCapped) {
  std::string text;
  for (int i = 0; i < 32768; ++i) text += "_\nx\n";
  const auto lines = checked(text);
  EXPECT_EQ(missingInOrder(lines.back(), {"32768 jokes (JOKE_COUNT 32767; 0 counts 32767)"}), "");
  ASSERT_EQ(warningsOf(lines).size(), 1u);
  EXPECT_EQ(missingInOrder(warningsOf(lines)[0], {"never drawn"}), "");
}

}  // namespace
}  // namespace gag::test

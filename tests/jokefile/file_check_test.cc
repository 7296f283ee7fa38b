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

TEST(FileCheck, CharactersWithoutCp437GlyphNameWhatIsShown) {
  const auto warnings = warningsOf(checked(kSep + "caf\xc3\xa9 \xc3\x80 \xf0\x9f\x98\x80\n"));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(
      missingInOrder(warnings[0], {"2 characters with no CP437 glyph, the first at column 6"}), "");
  EXPECT_EQ(missingInOrder(warnings[0], {"shown as 'A'"}), "");
}

// A mark the door leaves out (a combining accent, a zero-width space) is named as that, and is
// no NUL byte, although it leaves no byte behind.
TEST(FileCheck, DroppedMarksAreNoNulBytes) {
  const auto warnings = warningsOf(checked(kSep + "cafe\xcc\x81 zero\xe2\x80\x8bwidth\n"));
  ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
  EXPECT_EQ(
      missingInOrder(warnings[0], {"2 characters with no CP437 glyph, the first at column 5"}), "");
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

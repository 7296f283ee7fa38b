/*
 * Runs small cookies, given as lines of ASCII, through shapeCookie and compares the rows that come
 * back, blanks included. Trailing blanks matter because rows are later centred one by one: only
 * rows of equal width keep their columns in line. Drawings, verse and aligned attributions are
 * therefore padded to one width, while prose is left as written or wrapped again. The same checks
 * run on every case in the table, so a new shape needs only a new entry.
 */
#include "jokefile/cookie_shape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gag::test {
namespace {

using jokes::TextLine;

// Each character goes in twice, as code point and as CP437 byte. The two agree only for ASCII, so
// the cases must stay within it.
std::vector<TextLine> linesOf(const std::vector<std::string>& ascii) {
  std::vector<TextLine> lines;
  for (const std::string& text : ascii) {
    TextLine line;
    for (const char c : text) {
      line.push_back({static_cast<char32_t>(c), static_cast<unsigned char>(c)});
    }
    lines.push_back(line);
  }
  return lines;
}

// Reads back the CP437 byte alone; the code points of the shaped rows are not compared.
std::vector<std::string> textOf(const std::vector<TextLine>& rows) {
  std::vector<std::string> out;
  for (const TextLine& row : rows) {
    std::string text;
    for (const auto& c : row) text += static_cast<char>(c.cp437);
    out.push_back(text);
  }
  return out;
}

struct ShapeCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::vector<std::string> cookie;
  // The widest row allowed, in characters.
  int most;
  std::vector<std::string> rows;  // empty: the cookie cannot show (too wide)
};
// GoogleTest finds this through the type's namespace and prints the name where it would otherwise
// dump the struct's bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class CookieShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(CookieShape, RowsKeepTheAuthorsShape) {
  const ShapeCase& c = GetParam();
  const jokes::ShapedCookie shaped = jokes::shapeCookie(linesOf(c.cookie), c.most);
  EXPECT_EQ(textOf(shaped.rows), c.rows);
  EXPECT_EQ(shaped.tooWide, c.rows.empty());
  // Checked apart from the expected rows, so a mistake in the table cannot let through a row that
  // is too wide or one the joke reader would take for a separator.
  for (const TextLine& row : shaped.rows) {
    EXPECT_LE(row.size(), static_cast<std::size_t>(c.most));
    EXPECT_TRUE(row.empty() || row.front().cp437 != '_') << "a separator";
  }
}

// Drawings lose the indent their lines share: the cat's is 3, its widest line is then 7, and the
// others are padded to 7. Blank lines stay empty. In LongLineLeavesNoWordAlone, "one two three
// four five six" is 27 characters and fits in 30, but "seven" would stand alone, so "six" moves
// down with it. A line joins the next only if it was full: "hhhh" had room for more, so "iiii
// jjjj" starts its own row. Joining a split word keeps its hyphen, and a double blank inside
// wrapped prose shrinks to one.
INSTANTIATE_TEST_SUITE_P(
    Cookies, CookieShape,
    ::testing::Values(
        // Centred row by row, equal widths start in one column: the drawing stays whole.
        ShapeCase{"DrawingPaddedToItsWidth",
                  {"    /\\_/\\", "   ( o.o )", "    > ^ <"},
                  75,
                  {" /\\_/\\ ", "( o.o )", " > ^ < "}},
        ShapeCase{"BlankLinesInsideADrawingStay",
                  {"  +--+", "", "  |  |  x"},
                  75,
                  {"+--+   ", "", "|  |  x"}},
        ShapeCase{"CaptionIndentedAfterADrawingJoinsIt",
                  {"You are here:", "        ***", "         *", "", "      Not all there."},
                  75,
                  {"You are here:       ", "        ***         ", "         *          ", "",
                   "      Not all there."}},
        ShapeCase{"UnderscoresFirstGetABlankBeforeEveryRow",
                  {"____", "|  |  |"},
                  75,
                  {" ____   ", " |  |  |"}},
        ShapeCase{"IndentedVerse",
                  {"Roses are red,", "  violets are blue."},
                  75,
                  {"Roses are red,     ", "  violets are blue."}},
        ShapeCase{"DrawingWiderThanARowCannotShow",
                  {std::string(25, '#'), "#" + std::string(23, ' ') + "#"},
                  20,
                  {}},
        // Prose: as written when it fits; else re-wrapped as a whole, no word alone.
        ShapeCase{"ProseThatFitsStaysAsWritten",
                  {"        A first line indented,", "the rest flush."},
                  75,
                  {"        A first line indented,", "the rest flush."}},
        ShapeCase{"LongLineLeavesNoWordAlone",
                  {"one two three four five six seven"},
                  30,
                  {"one two three four five", "six seven"}},
        ShapeCase{"FilledLinesJoinUp",
                  {"aaaa bbbb cccc dddd eeee ffff gggg", "hhhh iiii jjjj kkkk llll nnnnn", "mmmm"},
                  30,
                  {"aaaa bbbb cccc dddd eeee ffff", "gggg hhhh iiii jjjj kkkk llll", "nnnnn mmmm"}},
        ShapeCase{"ALineTheAuthorLeftShortEndsItsRun",
                  {"aaaa bbbb cccc dddd eeee ffff gggg", "hhhh", "iiii jjjj"},
                  30,
                  {"aaaa bbbb cccc dddd eeee ffff", "gggg hhhh", "iiii jjjj"}},
        ShapeCase{"ALineEndedEarlyEndsItsRun",
                  {"Q: short?", "A: a long answer that goes past the row"},
                  30,
                  {"Q: short?", "A: a long answer that goes", "past the row"}},
        ShapeCase{"HyphenatedWordStaysOneWord",
                  {"it will, in turn, cause massive un-", "employment in the farm sector."},
                  30,
                  {"it will, in turn, cause", "massive un-employment in the", "farm sector."}},
        ShapeCase{"StrayDoubleBlankIsNoTable",
                  {"to the office,  We have more than", "enough of them in public places."},
                  30,
                  {"to the office, We have more", "than enough of them in", "public places."}},
        // Attributions: one line stays a line, several stay aligned.
        ShapeCase{"AttributionStaysALine",
                  {"Be yourself.", "                -- Oscar Wilde"},
                  75,
                  {"Be yourself.", "                -- Oscar Wilde"}},
        ShapeCase{"AttributionOfTwoLinesStaysAligned",
                  {"Be yourself.", "                -- Mark Twain, \"Pudd'nhead Wilson's",
                   "                   Calendar\""},
                  75,
                  {"Be yourself.", "-- Mark Twain, \"Pudd'nhead Wilson's",
                   "   Calendar\"                       "}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace gag::test

#include "wire/plain_rendition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gag {
namespace {

// One move (column, row; 0 0: none), then what is printed there.
struct Draw {
  int column;
  int row;
  std::string text;
};

struct RenditionCase {
  const char* name;
  std::vector<Draw> draws;
  std::string expected;
  bool endLine = false;
};

const TerminalCharset kCp437{false, CodePage::kCp437};
const TerminalCharset kUtf8{true, CodePage::kCp437};

std::string render(const TerminalCharset& charset, const RenditionCase& c) {
  PlainRendition plain(charset);
  std::string out;
  for (const Draw& d : c.draws) {
    if (d.column > 0) plain.moveTo(d.column, d.row);
    plain.append(d.text, out);
  }
  if (c.endLine) plain.endLine(out);
  return out;
}

TEST(PlainRendition, WritesWhatATerminalWithoutAnsiCanShow) {
  const std::vector<RenditionCase> cases = {
      {"the first text starts a line of its own", {{1, 1, "abc"}}, "\nabc"},
      {"colours and the form feed go",
       {{1, 1, "\x0c\x1b[40m\x1b[0;1;44m  \x1b[0;44mZorbin (TM)  Gag\x1b[0m"}},
       "\n  Zorbin (TM)  Gag"},
      {"blanks at a row's end are not written", {{1, 1, "a   "}, {1, 2, "b"}}, "\na\nb"},
      {"blanks reach a later column", {{1, 1, "a"}, {10, 1, "b"}}, "\na        b"},
      {"rows below are reached with line ends", {{1, 1, "a"}, {5, 4, "b"}}, "\na\n\n\n    b"},
      {"a fade's later steps and the parked cursor write nothing",
       {{38, 2, "\x1b[1m\x1b[1;30mjoke\n"},
        {1, 2, ""},
        {38, 2, "\x1b[0mjoke\n"},
        {1, 2, ""},
        {38, 2, "\x1b[40m\x1b[0;1mjoke\n"},
        {40, 3, "\x1b[1;30mnext"}},
       "\n\n" + std::string(37, ' ') + "joke\n" + std::string(39, ' ') + "next"},
      {"a line end in the text is a move, written once something follows",
       {{3, 1, "ab\n"}, {0, 0, "cd"}},
       "\n  ab\ncd"},
      {"a cursor-forward is a move", {{1, 1, "a\x1b[3Cb\x1b[Cc"}}, "\na   b c"},
      {"an escape sequence split across prints",
       {{1, 1, "a\x1b"}, {0, 0, "[1"}, {0, 0, "mb"}},
       "\nab"},
      {"a two-byte escape and other controls show nothing", {{1, 1, "a\x1b=\x07\tb\x7f"}},
       "\nab"},
      {"a line end inside a sequence still ends the line", {{1, 1, "a\x1b[3\nb"}}, "\na\nb"},
      {"text further left on the row written last is dropped",
       {{10, 1, "b"}, {2, 1, "a"}},
       "\n         b"},
      {"only what reaches past the text written is new",
       {{1, 1, "abc"}, {2, 1, "XYZW"}},
       "\nabcZW"},
      {"a row above is dropped", {{1, 3, "c"}, {1, 2, "b"}}, "\n\n\nc"},
      {"the line written last is ended", {{1, 1, "a"}}, "\na\n", true},
      {"nothing written: nothing to end", {{1, 1, "\x1b[0m  "}}, "", true},
  };
  for (const RenditionCase& c : cases) EXPECT_EQ(render(kCp437, c), c.expected) << c.name;
}

// Columns are the caller's: a wide character takes two on a UTF-8 terminal, and the next
// text's blanks count from there.
TEST(PlainRendition, MeasuresTextInTheCallersColumns) {
  const RenditionCase wide{"wide", {{1, 1, "\xe6\x97\xa5"}, {5, 1, "x"}}, ""};
  EXPECT_EQ(render(kUtf8, wide), "\n\xe6\x97\xa5  x");
  const RenditionCase endsAt{"after a wide character", {{1, 1, "\xe6\x97\xa5"}, {2, 1, "y"}}, ""};
  EXPECT_EQ(render(kUtf8, endsAt), "\n\xe6\x97\xa5") << "column 2 is under the wide character";
}

// After endLine, what comes is written at the new line's start, wherever the door had moved.
TEST(PlainRendition, TextAfterAnEndedLineStartsThatLine) {
  PlainRendition plain(kCp437);
  std::string out;
  plain.moveTo(31, 7);
  plain.append("DiZ THE ENTER", out);
  plain.endLine(out);
  plain.append("Your time is up.", out);
  plain.endLine(out);
  EXPECT_EQ(out, "\n\n\n\n\n\n\n" + std::string(30, ' ') + "DiZ THE ENTER\nYour time is up.\n");
}

}  // namespace
}  // namespace gag

#include "door/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/closing_animation.h"
#include "recording_host.h"

namespace gag {
namespace {

using test::RecordingHost;
using Transcript = std::vector<std::string>;

TEST(Display, HeaderIsBannerThenBlockWithTheCursorParkedOnIt) {
  RecordingHost host;
  drawHeader(host);
  EXPECT_EQ(host.transcript(), test::headerTranscript());
}

// The block only marks the parked cursor: a plain-text caller's header is the banner alone.
TEST(Display, APlainTextHeaderIsTheBannerWithoutTheBlock) {
  RecordingHost host;
  host.setPlainText(true);
  drawHeader(host);
  const Transcript ansi = test::headerTranscript();
  EXPECT_EQ(host.transcript(), Transcript(ansi.begin(), ansi.begin() + 3));
  EXPECT_EQ(host.transcript().back(), "afterBanner 0");
}

TEST(Display, BannerFillsExactlyEightyColumns) {
  std::string printable;
  const std::string banner = kBanner;
  for (size_t i = 0; i < banner.size(); ++i) {
    // Jumps to the sequence's closing 'm', and the loop's own step then passes it. This relies on
    // every escape in the banner being a colour sequence.
    if (banner[i] == '\x1b') {
      i = banner.find('m', i);
    } else if (banner[i] != '\x0c') {
      printable += banner[i];
    }
  }
  // The 22 bytes beyond the 80 columns are escapes and form feed, which take no column.
  EXPECT_EQ(banner.size(), 102u);
  EXPECT_EQ(printable.size(), 80u);
}

TEST(Display, LinesAreCentredOnTheirByteLength) {
  struct Case {
    std::string line;
    int16_t column;
  };
  // On 80 columns the start is 41 less half the byte length, rounded down, and the line end counts
  // as a byte. "abcde\n" has 6 bytes, so 41 - 3 = 38; without its line end it has 5, so 41 - 2 =
  // 39. The coloured line has 13 bytes and starts at 41 - 6 = 35, though only three letters show.
  const Case cases[] = {
      {"\n", 41},
      {"a\n", 40},
      {"abcde\n", 38},
      {"abcde", 39},
      {std::string(75, 'x') + "\n", 3},
      {std::string(76, 'x'), 3},
      {"\x1b[31mred\x1b[0m\n", 35},  // escape bytes count too
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lineStartColumn(c.line.c_str()), c.column) << test::printable(c.line);
  }
}

TEST(Display, EachLineFadesInThreeStepsWithAPauseAfterEach) {
  RecordingHost host;
  DoorState run;
  run.settings.lineDelay = -1;  // handed on unchanged, widened with its sign
  // Ten bytes with the line end, so the column is 41 - 5 = 36. Each step goes back to that place
  // and prints the whole line again over the last one in a new colour.
  showJokeLine(host, run, "100% sure\n", 5);
  EXPECT_EQ(host.transcript(), (Transcript{
                                   "goto 36,5",
                                   R"(print "\e[1m\e[1;30m%s" "100% sure\n")",
                                   "goto 1,2",
                                   "delay -1",
                                   "goto 36,5",
                                   R"(print "\e[0m%s" "100% sure\n")",
                                   "goto 1,2",
                                   "delay -1",
                                   "goto 36,5",
                                   R"(print "\e[40m\e[0;1m%s" "100% sure\n")",
                                   "goto 1,2",
                                   "delay -1",
                               }));
  // The per cent sign reaches the caller as text, never as a conversion.
  EXPECT_EQ(host.output(),
            "\x1b[1m\x1b[1;30m100% sure\n\x1b[0m100% sure\n\x1b[40m\x1b[0;1m100% sure\n");
}

// A line end sent on the screen's last row scrolls the screen, once per fade step.
TEST(Display, NothingIsDrawnWhereItWouldScrollOrFallOffTheScreen) {
  struct Case {
    const char* name;
    int16_t screenRows;
    int16_t row;
    const char* line;
    const char* goTo;   // the place of every step, or "" for a line not drawn
    const char* shown;  // what each step prints after its colour
  };
  // On the last row the line end is left out only after the column is worked out: "abcde\n" stays
  // at 38, where "abcde" alone starts at 39. Taking the line end off first would shift the line by
  // a column.
  const Case cases[] = {
      {"above the last row: as it is", 25, 24, "abcde\n", "goto 38,24", "abcde\n"},
      {"on the last row: no line end, same column", 25, 25, "abcde\n", "goto 38,25", "abcde"},
      {"on the last row of a short screen", 24, 24, "abcde\n", "goto 38,24", "abcde"},
      {"a last line without line end", 25, 25, "abcde", "goto 39,25", "abcde"},
      {"an empty line on the last row", 25, 25, "\n", "goto 41,25", ""},
      {"below the screen: nothing, no pause", 25, 26, "abcde\n", "", ""},
      {"far below a short screen", 24, 250, "x\n", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    host.setScreenRows(c.screenRows);
    DoorState run;
    run.settings.lineDelay = 7;
    showJokeLine(host, run, c.line, c.row);
    if (*c.goTo == '\0') {
      EXPECT_EQ(host.transcript(), Transcript{});
      continue;
    }
    EXPECT_EQ(host.callsStartingWith(c.goTo), Transcript(3, c.goTo));
    // Three moves to the line's place and three that park the cursor at 1,2.
    EXPECT_EQ(host.callsStartingWith("goto").size(), 6u);
    EXPECT_EQ(host.callsStartingWith("delay"), Transcript(3, "delay 7"));
    const std::string s = c.shown;
    EXPECT_EQ(host.output(), "\x1b[1m\x1b[1;30m" + s + "\x1b[0m" + s + "\x1b[40m\x1b[0;1m" + s);
  }
}

// The printable characters of `text`, escape sequences and form feeds left out.
std::string printableOf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      i = text.find('m', i);
    } else if (text[i] != '\x0c') {
      out += text[i];
    }
  }
  return out;
}

// The escape sequences of `text`, in order.
std::string escapesOf(const std::string& text) {
  std::string out;
  // The 'm' is kept as part of each sequence, hence the + 1 in the length; the next search may
  // start inside the sequence just taken, since it holds no second escape.
  for (size_t i = text.find('\x1b'); i != std::string::npos; i = text.find('\x1b', i + 1)) {
    out += text.substr(i, text.find('m', i) - i + 1);
  }
  return out;
}

TEST(NarrowScreen, TheBannerIsCutToTheWidthWithEveryColourKept) {
  const std::string banner = kBanner;
  for (const int16_t width : {int16_t{79}, int16_t{60}, int16_t{40}, int16_t{2}, int16_t{1}}) {
    SCOPED_TRACE(width);
    const std::string cut = bannerFor(width);
    EXPECT_EQ(printableOf(cut), printableOf(banner).substr(0, width));
    // Colour changes beyond the cut are still sent, so a narrow screen is left in the same colour
    // as a full one.
    EXPECT_EQ(escapesOf(cut), escapesOf(banner));
    EXPECT_EQ(cut.front(), '\x0c');
  }
  EXPECT_EQ(bannerFor(80), banner);
}

TEST(NarrowScreen, PiecesAndTheAnimationAreCentredInTheWidth) {
  struct Case {
    int16_t columns;      // what the host says
    int16_t pieceBytes;   // a piece's buffer, its NUL included
    int16_t fullPieceAt;  // where a piece as long as allowed starts
    int16_t emptyLineAt;  // where a lone line end goes
    int16_t animationAt;
  };
  // A piece's buffer is the width less 3, its NUL included. On 60 columns that is 56 characters in
  // columns 3 to 58, two columns free on either side. The lone line end goes to half the width
  // plus 1, and the animation to half the width less 9, which on 20 columns is the very first. A
  // host that says 132 is laid out as 80.
  const Case cases[] = {
      {80, 77, 3, 41, 31},  {132, 77, 3, 41, 31}, {79, 76, 3, 40, 30},
      {60, 57, 3, 31, 21},  {40, 37, 3, 21, 11},  {20, 17, 3, 11, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    RecordingHost host;
    host.setScreenColumns(c.columns);
    const int16_t width = layoutWidth(host);
    EXPECT_EQ(pieceBufferSize(width), c.pieceBytes);
    const std::string full(static_cast<size_t>(c.pieceBytes - 1), 'x');
    EXPECT_EQ(lineStartColumn(full.c_str(), width), c.fullPieceAt);
    EXPECT_EQ(lineStartColumn("\n", width), c.emptyLineAt);
    EXPECT_EQ(animationColumn(width), c.animationAt);
  }
}

TEST(CutJoke, TheLastPieceShownEndsInTheMarkAndStillFits) {
  struct Case {
    std::string piece;
    int16_t width;
    std::string marked;
  };
  const std::string x76(76, 'x');
  // The mark takes as many columns as it has bytes here: the host counts a column a byte.
  const std::string kMark = kCutMark;
  // The mark has three bytes, so a full piece of 76 keeps 73 of its own; a line end is put back
  // after the mark and takes none of that room. Blanks before the mark go. With 72 letters ahead
  // of it, the two-byte character would end at byte 74 and is dropped whole; with 71 it ends at 73
  // and stays.
  const Case cases[] = {
      {"short line\n", 80, "short line" + kMark + "\n"},
      {"a last line", 80, "a last line" + kMark},
      {"words then blanks   \n", 80, "words then blanks" + kMark + "\n"},
      {x76, 80, std::string(73, 'x') + kMark},
      {std::string(75, 'x') + "\n", 80, std::string(73, 'x') + kMark + "\n"},
      {std::string(56, 'x'), 60, std::string(53, 'x') + kMark},
      {"\n", 80, kMark + "\n"},
      // A character of several bytes goes whole or stays whole.
      {std::string(72, 'x') + "\xc3\xa9zz", 80, std::string(72, 'x') + kMark},
      {std::string(71, 'x') + "\xc3\xa9zz", 80, std::string(71, 'x') + "\xc3\xa9" + kMark},
  };
  RecordingHost host;  // a column for every byte
  for (const Case& c : cases) {
    SCOPED_TRACE(test::printable(c.piece));
    EXPECT_EQ(markedPiece(host, c.piece.c_str(), c.width), c.marked);
  }
}

TEST(CutJoke, RowsAboveTheAnimationKeepABlankRowWhereTheScreenHasRoom) {
  struct Case {
    int16_t screenRows;
    int16_t last;
    int16_t cut;
  };
  // On 25 rows the animation can be pushed down to row 25, so a joke may reach row 24 and a cut
  // one stops at 23, leaving 24 blank. On 3 rows that blank row would leave only row 1, above row
  // 2 where jokes start, so both limits are 2.
  for (const Case c : {Case{25, 24, 23}, Case{24, 23, 22}, Case{20, 19, 18}, Case{4, 3, 2},
                       Case{3, 2, 2}, Case{2, 1, 1}}) {
    SCOPED_TRACE(c.screenRows);
    const JokeRows rows = jokeRowsFor(c.screenRows);
    EXPECT_EQ(rows.last, c.last);
    EXPECT_EQ(rows.cut, c.cut);
  }
}

}  // namespace
}  // namespace gag

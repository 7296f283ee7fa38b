// What the caller sees: the real door runs on a pty, and the bytes it sent
// are played into an emulated 80x25 terminal and read back cell by cell.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "door_process.h"
#include "vterm_screen.h"

namespace gag::test {
namespace {

// Only a guard against a hung door; a healthy run takes well under a second.
constexpr test::Ms kCaptureDeadline{20000};

// The one joke the door is given: rows 2 to 5, so the animation runs on row 8.
struct JokeLine {
  std::string bytes;  // as in the file, newline included
  std::u32string seen;
  int row;
};
const JokeLine kLines[] = {
    {"A joke line.\n", U"A joke line.", 2},
    {"Two for one, even\n", U"Two for one, even", 3},
    {"Say \x1b[32mgreen: 100%\n", U"Say green: 100%", 4},
    {"Last.\n", U"Last.", 5},
};
constexpr int kLineCount = 4;
constexpr int kAnimationRow = 8;
constexpr int kFrames = 78;

/// What the door sent, cut after each cursor park: the banner, the block, then one piece per
/// fade step and one per animation frame. Captured once for all the tests here.
const std::vector<std::string>& pieces() {
  static const std::vector<std::string> cut = [] {
    const test::TempDir dir;
    std::string jokes = "Screen test joke\n__________\n";
    for (const JokeLine& line : kLines) jokes += line.bytes;
    dir.write("zrb-joke.txt", jokes);
    const std::string frameStart = "\x1b[" + std::to_string(kAnimationRow) + ";31H";
    // Two whole cycles and a frame more, with no pauses: the pieces do the pausing.
    test::DoorSpawn spawn;
    spawn.args = {"--charset", "utf8", "--dir", dir.path().string(), "1", "0", "0"};
    auto door = test::DoorProcess::onPty(spawn);
    door->readUntil(frameStart, kCaptureDeadline, 2 * kFrames + 2);
    const std::string& bytes = door->output();
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at = bytes.find(kPark); at != bytes.npos; at = bytes.find(kPark, start)) {
      out.push_back(bytes.substr(start, at + kPark.size() - start));
      start = at + kPark.size();
    }
    return out;
  }();
  return cut;
}

int headerPieces() { return 2; }
int fadePiece(int line, int step) { return headerPieces() + 3 * line + step; }
int framePiece(int frame) { return headerPieces() + 3 * kLineCount + frame - 1; }

/// A screen fed every piece up to and including piece `last`.
std::unique_ptr<VtScreen> screenThrough(int last) {
  auto screen = std::make_unique<VtScreen>();
  const auto& cut = pieces();
  for (int i = 0; i <= last && i < static_cast<int>(cut.size()); ++i) screen->feed(cut[i]);
  return screen;
}

// A cell's look on a black-background ANSI terminal, as one letter: B bright white,
// L light grey, D dark grey, ' ' nothing to see (a space, or black on black), ? anything else.
char shadeOf(const ScreenCell& c) {
  if (c.ch == U' ') return ' ';
  const bool white = c.fg == -1 || c.fg == 7;
  if (white) return c.bold ? 'B' : 'L';
  if (c.fg == 0) return c.bold ? 'D' : ' ';
  return '?';
}

bool onBlack(const ScreenCell& c) { return c.bg == -1 || c.bg == 0; }

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(pieces().size(), static_cast<size_t>(framePiece(2 * kFrames)))
        << "the door did not get through two animation cycles";
    ASSERT_NE(pieces()[framePiece(1)].find("\x1b[8;31H"), std::string::npos)
        << "the first animation frame is not where the joke's rows put it";
  }
};

TEST_F(Screen, HeaderIsTheBlueBannerAndTheBlockWithTheCursorOnIt) {
  const auto screen = screenThrough(headerPieces() - 1);
  const std::string banner =
      "  Zorbin (TM)  Gag-spinner V1.0" + std::string(26, ' ') + "Version Rel. 07/02/96  ";
  ASSERT_EQ(banner.size(), 80u);
  EXPECT_EQ(screen->rowText(1), banner);
  for (int column = 1; column <= 80; ++column) {
    const ScreenCell c = screen->cell(1, column);
    EXPECT_EQ(c.bg, 4) << "column " << column;
    EXPECT_EQ(c.fg, -1) << "column " << column;
    EXPECT_EQ(c.bold, column <= 2) << "column " << column;
  }
  const ScreenCell block = screen->cell(2, 1);
  EXPECT_EQ(block.ch, U'\u2588');
  EXPECT_EQ(block.fg, -1);
  EXPECT_FALSE(block.bold);
  EXPECT_EQ(screen->rowText(2), utf8Of(U'\u2588') + std::string(79, ' '));
  for (int row = 3; row <= 25; ++row) EXPECT_EQ(screen->rowText(row), std::string(80, ' '));
  EXPECT_EQ(screen->cursor(), (ScreenPos{2, 1}));
}

struct FadeCase {
  const char* name;
  int line;
  int step;
  char shade;
  int bg;  // -1 for black (the default), 4 for blue
};

TEST_F(Screen, JokeLinesFadeInCentredFromDarkGreyToBrightWhite) {
  const FadeCase cases[] = {
      {"first line, step 1: dark grey on the banner's blue", 0, 0, 'D', 4},
      {"first line, step 2: light grey on black", 0, 1, 'L', -1},
      {"first line, step 3: bright white on black", 0, 2, 'B', -1},
      {"second line, step 1: dark grey on black", 1, 0, 'D', -1},
      {"second line, step 2: light grey", 1, 1, 'L', -1},
      {"second line, step 3: bright white", 1, 2, 'B', -1},
      {"last line, step 1: dark grey", 3, 0, 'D', -1},
      {"last line, step 3: bright white", 3, 2, 'B', -1},
  };
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const JokeLine& line = kLines[c.line];
    const auto screen = screenThrough(fadePiece(c.line, c.step));
    const int first = 40 - static_cast<int>(line.bytes.size()) / 2 + 1;
    EXPECT_EQ(screen->cell(line.row, first - 1).ch, U' ') << "drawn left of its centred place";
    for (size_t i = 0; i < line.seen.size(); ++i) {
      const int column = first + static_cast<int>(i);
      const ScreenCell cell = screen->cell(line.row, column);
      EXPECT_EQ(cell.ch, line.seen[i]) << "column " << column;
      EXPECT_EQ(shadeOf(cell), line.seen[i] == U' ' ? ' ' : c.shade) << "column " << column;
      if (c.bg == -1) {
        EXPECT_TRUE(onBlack(cell)) << "column " << column << " bg " << cell.bg;
      } else {
        EXPECT_EQ(cell.bg, c.bg) << "column " << column;
      }
    }
    EXPECT_EQ(screen->cell(line.row, first + static_cast<int>(line.seen.size())).ch, U' ');
    EXPECT_EQ(screen->cursor(), (ScreenPos{2, 1}));
  }
}

TEST_F(Screen, ALineKeepsItsOwnColourAndPerCentSignInEveryStep) {
  const JokeLine& line = kLines[2];  // "Say \e[32mgreen: 100%"
  const int first = 40 - static_cast<int>(line.bytes.size()) / 2 + 1;
  const char stepShade[] = {'D', 'L', 'B'};
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE("step " + std::to_string(step + 1));
    const auto screen = screenThrough(fadePiece(2, step));
    for (size_t i = 0; i < line.seen.size(); ++i) {
      const int column = first + static_cast<int>(i);
      const ScreenCell cell = screen->cell(line.row, column);
      EXPECT_EQ(cell.ch, line.seen[i]) << "column " << column;
      EXPECT_TRUE(onBlack(cell)) << "column " << column;
      if (i < 4) {
        EXPECT_EQ(shadeOf(cell), line.seen[i] == U' ' ? ' ' : stepShade[step]) << column;
      } else {
        EXPECT_EQ(cell.fg, 2) << "column " << column << ": the line's own green lost";
        EXPECT_EQ(cell.bold, step != 1) << "column " << column;
      }
    }
    EXPECT_EQ(screen->cell(line.row, first + 14).ch, U'%');
  }
}

/// Row `row` from column 31 as seen: the visible characters and their shades, trailing
/// blanks dropped; every cell must be on black.
std::pair<std::string, std::string> seenFrom31(const VtScreen& screen, int row) {
  std::string text, shades;
  for (int column = 1; column <= 80; ++column) {
    const ScreenCell c = screen.cell(row, column);
    EXPECT_TRUE(onBlack(c)) << "column " << column;
    const char shade = shadeOf(c);
    if (column < 31) {
      EXPECT_EQ(shade, ' ') << "column " << column << " left of the animation";
      continue;
    }
    shades += shade;
    text += shade == ' ' ? std::string(" ") : utf8Of(c.ch);
  }
  while (!shades.empty() && shades.back() == ' ') shades.pop_back(), text.pop_back();
  return {text, shades};
}

struct FrameCase {
  int frame;
  const char* text;  // from column 31
  const char* shades;
};

TEST_F(Screen, ClosingAnimationShowsItsWordsAtTheirColumnsInTheirShades) {
  const FrameCase cases[] = {
      {13, "STARTiN'  AGAiN", "BBBBBBBB  BBBBD"},
      {18, "STARTiN'  AGAiN", "BBBBBBBB  BBBBB"},
      {20, " TARTiN'  AGAiN", " DBBBBBB  BBBBB"},
      {32, "", ""},
      {43, " DiZ THE ENTER", " BBB BBB BBBBD"},
      {54, " DiZ THE ENTER", " BBB BBB BBBBB"},
      {66, "", ""},
      {68, "   TAKE 0FF", "   LLLL LLL"},
      {69, "   TAKE 0FF", "   BBBB BBB"},
      {72, "", ""},
      {75, "     N0W", "     BBB"},
      {78, "", ""},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE("after frame " + std::to_string(c.frame));
    const auto screen = screenThrough(framePiece(c.frame));
    const auto [text, shades] = seenFrom31(*screen, kAnimationRow);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(shades, c.shades);
    EXPECT_EQ(screen->cursor(), (ScreenPos{2, 1}));
  }
}

TEST_F(Screen, AnimationRubsLettersOutWithBlackDashes) {
  struct Case {
    int frame;
    int from, to;
  };
  for (const Case c : {Case{20, 31, 31}, Case{72, 34, 41}, Case{77, 36, 38}}) {
    const auto screen = screenThrough(framePiece(c.frame));
    for (int column = c.from; column <= c.to; ++column) {
      const ScreenCell cell = screen->cell(kAnimationRow, column);
      EXPECT_EQ(cell.ch, U'-') << "frame " << c.frame << " column " << column;
      EXPECT_EQ(cell.fg, 0) << "frame " << c.frame << " column " << column;
      EXPECT_FALSE(cell.bold) << "frame " << c.frame << " column " << column;
    }
  }
}

TEST_F(Screen, SecondAnimationCycleLooksExactlyLikeTheFirst) {
  VtScreen first, second;
  const auto& cut = pieces();
  for (int i = 0; i < framePiece(1); ++i) first.feed(cut[i]);
  for (int i = 0; i < framePiece(kFrames + 1); ++i) second.feed(cut[i]);
  for (int frame = 1; frame <= kFrames; ++frame) {
    first.feed(cut[framePiece(frame)]);
    second.feed(cut[framePiece(frame + kFrames)]);
    // Compared as seen: a space is a space whatever colour it was written in, and the
    // first cycle starts on cells never written.
    EXPECT_EQ(seenFrom31(first, kAnimationRow), seenFrom31(second, kAnimationRow))
        << "frame " << frame;
    EXPECT_EQ(second.cursor(), (ScreenPos{2, 1})) << "frame " << frame;
  }
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(first.rowText(row), second.rowText(row)) << "row " << row;
  }
}

}  // namespace
}  // namespace gag::test

// Jokes as tall as the caller's screen and taller, through the real door on a
// pty of 24 and 25 rows, the bytes played into an emulated terminal: nothing
// scrolls, nothing shows twice, the animation stays on the screen and never
// covers the joke.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

#include "door/closing_animation.h"
#include "door_process.h"
#include "drop_file_text.h"
#include "text_checks.h"
#include "vterm_screen.h"

namespace gag::test {
namespace {

const std::string kBannerText =
    "  Zorbin (TM)  Gag-spinner V1.0" + std::string(26, ' ') + "Version Rel. 07/02/96  ";
const std::string kBlock = "\xe2\x96\x88";
constexpr char kPark[] = "\x1b[2;1H";

std::string lineText(int k) { return "Line " + std::to_string(k) + " of the tall joke"; }

struct TallCase {
  const char* name;
  int rows;
  int lines;
  bool board;  // run from a drop file: nothing is sent after Enter
};
void PrintTo(const TallCase& c, std::ostream* os) { *os << c.name; }

class TallJokeScreenTest : public ::testing::TestWithParam<TallCase> {};

// What is on `screen` from column 31 of `row`, trailing blanks and black dashes left out.
std::string animationText(const VtScreen& screen, int row) {
  std::string text;
  for (int column = 31; column <= 50; ++column) {
    const ScreenCell c = screen.cell(row, column);
    const bool unseen = c.ch == U' ' || (c.fg == 0 && !c.bold);
    text += unseen ? std::string(" ") : utf8Of(c.ch);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The output up to the end of the `n`th frame drawn at `frameAt`.
std::string throughFrame(const std::string& out, const std::string& frameAt, int n) {
  size_t at = std::string::npos;
  for (int i = 0; i < n; ++i) {
    at = out.find(frameAt, at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) return out;
  }
  const size_t park = out.find(kPark, at);
  return park == std::string::npos ? out : out.substr(0, park + sizeof kPark - 1);
}

// How many rows of `screen` hold `text`.
int rowsHolding(const VtScreen& screen, const std::string& text) {
  int found = 0;
  for (int row = 1; row <= screen.rows(); ++row) {
    found += countOf(screen.rowText(row), text);
  }
  return found;
}

TEST_P(TallJokeScreenTest, NothingScrollsAndTheAnimationCyclesOnTheScreen) {
  const TallCase& c = GetParam();
  const TempDir dir;
  std::string jokes = "heading\n_____\n";
  for (int k = 1; k <= c.lines; ++k) jokes += lineText(k) + "\n";
  dir.write("zrb-joke.txt", jokes);
  DoorSpawn spawn;
  spawn.workDir = dir.path();
  spawn.ptyRows = c.rows;
  spawn.args = {"--charset", "utf8"};
  if (c.board)
    spawn.args.insert(spawn.args.end(), {"-D", dir.write("door32.sys", door32For(0, 0))});
  spawn.args.insert(spawn.args.end(), {"1", "0", "5"});
  auto door = DoorProcess::onPty(spawn);

  // The joke's lines on rows 2 and down; the animation three rows under the last, or on the
  // last row when that is below the screen.
  const int animationRow = std::min(c.lines + 4, c.rows);
  const std::string frameAt = "\x1b[" + std::to_string(animationRow) + ";31H";
  ASSERT_TRUE(door->readUntil(frameAt, kHangGuard, kFrameCount + 45))
      << printable(lastBytes(door->output(), 300));

  struct Moment {
    int frame;  // of the second cycle
    const char* shows;
  };
  for (const Moment m : {Moment{14, "STARTiN'  AGAiN"}, Moment{44, " DiZ THE ENTER"}}) {
    SCOPED_TRACE("after frame " + std::to_string(m.frame) + " of the second cycle");
    VtScreen screen(c.rows, 80);
    screen.feed(throughFrame(door->output(), frameAt, kFrameCount + m.frame));
    EXPECT_EQ(screen.rowText(1), kBannerText);
    EXPECT_EQ(screen.rowText(2).substr(0, kBlock.size()), kBlock);
    EXPECT_EQ(screen.cursor(), (ScreenPos{2, 1}));
    EXPECT_EQ(animationText(screen, animationRow), m.shows);
    // A joke taller than the rows above the animation stops two rows above it, its last line
    // shown marked as cut ("…" to this UTF-8 caller); nothing of it is left under the animation.
    const bool fits = c.lines + 1 <= c.rows - 1;
    const int drawn = fits ? c.lines : c.rows - 3;
    for (int k = 1; k <= c.lines; ++k) {
      const int row = k + 1;
      if (k > drawn) {
        EXPECT_EQ(rowsHolding(screen, lineText(k)), 0) << "line " << k << " has no row";
      } else {
        const std::string shown = lineText(k) + (!fits && k == drawn ? "\xe2\x80\xa6" : "");
        EXPECT_EQ(countOf(screen.rowText(row), shown), 1) << "line " << k;
        EXPECT_EQ(rowsHolding(screen, lineText(k)), 1) << "line " << k << " twice";
      }
    }
    for (int row = drawn + 2; row < animationRow; ++row) {
      EXPECT_EQ(screen.rowText(row), std::string(80, ' ')) << "row " << row;
    }
  }

  ASSERT_TRUE(door->send("\r"));
  const auto end = door->waitExit();
  ASSERT_TRUE(end) << "Enter did not end the run";
  EXPECT_EQ(end->code, 0);
  VtScreen after(c.rows, 80);
  after.feed(door->output());
  for (int k = 1; k <= c.lines; ++k) {
    EXPECT_LE(rowsHolding(after, lineText(k)), 1) << "line " << k << " twice";
  }
  if (c.board) {
    // The board takes the screen as the door left it.
    EXPECT_EQ(after.rowText(1), kBannerText);
  } else {
    EXPECT_EQ(untidyEnd(after), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TallJokeScreenTest,
    ::testing::Values(
        TallCase{"Rows24Lines20", 24, 20, false}, TallCase{"Rows24Lines21", 24, 21, false},
        TallCase{"Rows24Lines22", 24, 22, false}, TallCase{"Rows24Lines23", 24, 23, false},
        TallCase{"Rows24Lines30", 24, 30, false}, TallCase{"Rows24Lines40Board", 24, 40, true},
        TallCase{"Rows25Lines20", 25, 20, false}, TallCase{"Rows25Lines21", 25, 21, false},
        TallCase{"Rows25Lines23", 25, 23, false}, TallCase{"Rows25Lines24", 25, 24, false},
        TallCase{"Rows25Lines25Board", 25, 25, true}, TallCase{"Rows25Lines40", 25, 40, false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace gag::test

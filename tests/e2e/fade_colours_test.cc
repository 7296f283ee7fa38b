// The fade on a terminal the door knows by name as a desktop emulator's: such a terminal may run
// dark on light (xterm, urxvt, mlterm with Debian's defaults), or not brighten bold (kitty,
// alacritty, foot), so the door spells its colours out. libvterm reads the colours back.
#include <gtest/gtest.h>

#include <string>

#include "door_process.h"
#include "temp_dir.h"
#include "text_checks.h"
#include "vterm_screen.h"

namespace gag::test {
namespace {

// Two lines: the first fades in on the banner's blue, the second on black.
const std::string kJokeFile = "_____\nA joke.\nTwo.\n";
const std::string kFirstAt = "\x1b[2;37H", kSecondAt = "\x1b[3;39H";
const std::string kFrameAt6 = "\x1b[6;31H";  // the animation, three rows under the joke

// The run on a local terminal whose TERM is `term`, until its second frame: what it sent.
std::string runOn(const std::string& term) {
  const TempDir dir;
  dir.write("zrb-joke.txt", kJokeFile);
  DoorSpawn s;
  s.env = {"TERM=" + term};
  s.args = {"--charset", "utf8", "--dir", dir.path().string(), "1", "0", "20"};
  auto door = DoorProcess::onPty(std::move(s));
  EXPECT_TRUE(door->readUntil(kFrameAt6, kHangGuard, 2)) << printable(door->output());
  EXPECT_TRUE(door->send("\r"));
  EXPECT_TRUE(door->waitExit());
  return door->output();
}

// The cell `row`, `column` as the screen shows it once `out` is read up to its `n`-th `mark`
// (the step after the one to look at), or to its end.
ScreenCell cellBefore(const std::string& out, const std::string& mark, int n, int row, int column) {
  std::size_t at = 0;
  for (int i = 0; i < n && at != std::string::npos; ++i) {
    at = out.find(mark, i == 0 ? 0 : at + 1);
  }
  VtScreen screen(25, 80);
  screen.feed(out.substr(0, at));
  return screen.cell(row, column);
}

TEST(FadeColours, AKnownDesktopTerminalGetsThreeStepsOfTheirOwnOnBlack) {
  const std::string out = runOn("xterm-256color");
  // Dark grey, light grey, bright white: three colours, none of them the terminal's default.
  const int expected[] = {8, 7, 15};
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const ScreenCell first = step < 3 ? cellBefore(out, kFirstAt, step + 1, 2, 37)
                                      : cellBefore(out, kSecondAt, 1, 2, 37);
    EXPECT_EQ(first.ch, U'A');
    EXPECT_EQ(first.fg, expected[step - 1]);
    EXPECT_EQ(first.bg, step == 1 ? 4 : 0) << "the first step draws on the banner's blue";
    const ScreenCell second = step < 3 ? cellBefore(out, kSecondAt, step + 1, 3, 39)
                                       : cellBefore(out, kFrameAt6, 1, 3, 39);
    EXPECT_EQ(second.ch, U'T');
    EXPECT_EQ(second.fg, expected[step - 1]);
    EXPECT_EQ(second.bg, 0);
  }
  // Whatever the terminal's own background, the door's screen is black (or the banner's blue)
  // in every cell, the ones the clear alone made included.
  VtScreen screen(25, 80);
  screen.feed(out);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const int bg = screen.cell(row, column).bg;
      ASSERT_TRUE(bg == 0 || bg == 4) << "row " << row << " column " << column << ": " << bg;
    }
  }
  // The banner's text is light grey, not the terminal's default.
  EXPECT_EQ(screen.cell(1, 3).fg, 7);
}

// Terminals the door does not know, and BBS terminals, get the door's bytes as ever: the
// terminal's default colours, bold for bright.
TEST(FadeColours, OtherTerminalsKeepTheDoorsOwnColours) {
  for (const char* term : {"dumb", "ansi"}) {
    SCOPED_TRACE(term);
    const std::string out = runOn(term);
    EXPECT_EQ(out.find("97"), std::string::npos) << printable(out.substr(0, 300));
    const ScreenCell third = cellBefore(out, kSecondAt, 1, 2, 37);
    EXPECT_EQ(third.fg, -1);
    EXPECT_TRUE(third.bold);
  }
}

}  // namespace
}  // namespace gag::test

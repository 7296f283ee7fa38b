// How a run leaves the caller's screen: every way out gives a local terminal
// back tidy, and a limit's notice stands on a row of its own long enough to
// be read. The real door on a pty, its bytes played into an emulated terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "door_process.h"
#include "host/closing_notice.h"
#include "drop_file_text.h"
#include "text_checks.h"
#include "vterm_screen.h"

namespace gag::test {
namespace {

std::string jokeOf(int lines) {
  std::string file = "heading\n_____\n";
  for (int k = 1; k <= lines; ++k) file += "Line " + std::to_string(k) + " of the joke\n";
  return file;
}

struct WayOut {
  const char* name;
  std::string keys;  // sent once the animation runs, or empty
  int signal;        // sent instead, or 0
  bool idleLimit;    // neither: the idle limit of one second ends it
};

struct WayOutCase {
  WayOut way;
  int rows;
  int lines;
};

std::vector<WayOutCase> wayOutCases() {
  const WayOut ways[] = {
      {"Enter", "\r", 0, false},     {"Ctrl-C", "\x03", 0, false},
      {"Ctrl-\\", "\x1c", 0, false}, {"SIGTERM", "", SIGTERM, false},
      {"SIGHUP", "", SIGHUP, false}, {"SIGQUIT", "", SIGQUIT, false},
      {"idle limit", "", 0, true},
  };
  std::vector<WayOutCase> cases;
  for (const WayOut& way : ways) {
    cases.push_back({way, 25, 3});   // the animation on row 7
    cases.push_back({way, 24, 30});  // the animation on the last row
  }
  return cases;
}

TEST(ScreenEnd, EveryWayOutLeavesALocalTerminalTidy) {
  const std::vector<WayOutCase> cases = wayOutCases();
  struct Outcome {
    bool animated = false;
    std::optional<DoorExit> end;
    std::string restored;
    std::string output;
  };
  std::vector<Outcome> outcomes(cases.size());
  const termios before = cookedPtySettings();
  runInParallel(cases.size(), 8, [&](size_t i) {
    const WayOutCase& c = cases[i];
    const TempDir dir;
    dir.write("zrb-joke.txt", jokeOf(c.lines));
    DoorSpawn spawn;
    spawn.workDir = dir.path();
    spawn.ptyRows = c.rows;
    spawn.args = {"--charset", "utf8"};
    if (c.way.idleLimit) spawn.args.insert(spawn.args.end(), {"--idle-limit", "1"});
    spawn.args.insert(spawn.args.end(), {"1", "0", "20"});
    auto door = DoorProcess::onPty(spawn, &before);
    Outcome& o = outcomes[i];
    const int animationRow = std::min(c.lines + 4, c.rows);
    o.animated = door->readUntil("\x1b[" + std::to_string(animationRow) + ";31H", kHangGuard, 3);
    if (!c.way.keys.empty()) door->send(c.way.keys);
    if (c.way.signal != 0) door->kill(c.way.signal);
    o.end = door->waitExit();
    o.restored = termiosDifference(door->initialTerminalSettings(), door->terminalSettings());
    o.output = door->output();
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    const WayOutCase& c = cases[i];
    const Outcome& o = outcomes[i];
    SCOPED_TRACE(std::string(c.way.name) + ", " + std::to_string(c.lines) + " lines on " +
                 std::to_string(c.rows) + " rows");
    ASSERT_TRUE(o.animated) << printable(lastBytes(o.output, 200));
    ASSERT_TRUE(o.end) << "still running";
    EXPECT_EQ(o.end->code, 0);
    EXPECT_EQ(o.end->signal, 0);
    EXPECT_EQ(o.restored, "");
    VtScreen screen(c.rows, 80);
    screen.feed(o.output);
    EXPECT_EQ(untidyEnd(screen), "") << printable(lastBytes(o.output, 80));
    // Nothing scrolled but, with the animation on the last row, the line end that gives the
    // prompt a row of its own.
    const int scrolled = c.lines + 4 >= c.rows ? 1 : 0;
    for (int k = 1; k <= std::min(c.lines, c.rows - 3); ++k) {
      EXPECT_NE(screen.rowText(k + 1 - scrolled).find("Line " + std::to_string(k) + " of"),
                std::string::npos)
          << "line " << k;
    }
  }
}

struct NoticeCase {
  const char* name;
  int rows;
  int lines;
  bool board;
  int noticeRow;
  const char* notice;
};
void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class ScreenNoticeTest : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(ScreenNoticeTest, StandsOnARowOfItsOwnUntilAKey) {
  const NoticeCase& c = GetParam();
  const TempDir dir;
  dir.write("zrb-joke.txt", jokeOf(c.lines));
  DoorSpawn spawn;
  spawn.workDir = dir.path();
  spawn.ptyRows = c.rows;
  spawn.args = {"--charset", "utf8", "--idle-limit", "1"};
  if (c.board)
    spawn.args.insert(spawn.args.end(), {"-D", dir.write("door32.sys", door32For(0, 0))});
  spawn.args.insert(spawn.args.end(), {"1", "0", "20"});
  auto door = DoorProcess::onPty(spawn);
  ASSERT_TRUE(door->readUntil(c.notice)) << printable(lastBytes(door->output(), 200));
  const auto shown = Clock::now();

  VtScreen screen(c.rows, 80);
  screen.feed(door->output());
  const std::string notice = c.notice;
  EXPECT_EQ(screen.rowText(c.noticeRow), notice + std::string(80 - notice.size(), ' '));
  for (int column = 1; column <= static_cast<int>(notice.size()); ++column) {
    const ScreenCell cell = screen.cell(c.noticeRow, column);
    EXPECT_TRUE(cell.fg == -1 && cell.bg == -1 && !cell.bold) << "column " << column;
  }
  EXPECT_EQ(screen.rowText(1).substr(2, 11), "Zorbin (TM)") << "the banner scrolled away";
  EXPECT_NE(screen.rowText(2).find("Line 1 of the joke"), std::string::npos);

  // Still there a second later; a key lets the door go at once.
  EXPECT_FALSE(door->waitExit(Ms{1000})) << "the notice was not held";
  ASSERT_TRUE(door->send("x"));
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_LT(end->at - shown, Ms{kNoticeHoldMs});
  if (!c.board) {
    VtScreen after(c.rows, 80);
    after.feed(door->output());
    EXPECT_EQ(untidyEnd(after), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, ScreenNoticeTest,
                         ::testing::Values(NoticeCase{"BoardBelowTheAnimation", 25, 3, true, 8,
                                                      "No key for too long: back to the board."},
                                           NoticeCase{"BoardOnTheLastRowUnderATallJoke", 24, 30,
                                                      true, 24,
                                                      "No key for too long: back to the board."},
                                           NoticeCase{"BoardOnTheLastRowLeftFree", 25, 20, true, 25,
                                                      "No key for too long: back to the board."},
                                           NoticeCase{"LocalRun", 25, 3, false, 8,
                                                      "No key for too long: Gag Spinner ends."}),
                         [](const auto& p) { return std::string(p.param.name); });

// No time left: the notice comes before anything is drawn, on a screen the door cleared rather
// than over the board's menu; nothing else is drawn.
TEST(ScreenEnd, ANoticeBeforeAnythingWasDrawnHasTheScreenToItself) {
  const TempDir dir;
  dir.write("zrb-joke.txt", jokeOf(3));
  DoorSpawn spawn;
  spawn.workDir = dir.path();
  spawn.args = {"--charset", "utf8", "-D", dir.write("door32.sys", door32For(0, 0, 0)),
                "1", "0", "20"};
  auto door = DoorProcess::onPty(spawn);
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  VtScreen screen(25, 80);
  for (int row = 1; row <= 25; ++row) screen.feed("The board's menu, row " + std::to_string(row) + "\r\n");
  screen.feed(door->output());
  const std::string notice = "Your time is up: back to the board.";
  EXPECT_EQ(screen.rowText(1), notice + std::string(80 - notice.size(), ' '));
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(screen.rowText(row), std::string(80, ' ')) << row;
  EXPECT_EQ(countOf(door->output(), "Zorbin"), 0);
}

// The door as a one-door board on a socket, a three-line joke in `dir`, with `options` too.
std::unique_ptr<DoorProcess> oneDoorBoard(const TempDir& dir, std::vector<std::string> options) {
  dir.write("zrb-joke.txt", jokeOf(3));
  DoorSpawn spawn;
  spawn.workDir = dir.path();
  spawn.args = std::move(options);
  spawn.args.insert(spawn.args.end(), {"--telnet", "1", "0", "20"});
  return DoorProcess::onSocketPair(spawn);
}

// On a one-door board Enter ends the call too: the caller's client then prints its own
// "Connection closed" and the shell prompt, which go below the joke rather than over row 2.
TEST(ScreenEnd, OneDoorBoardEnterLeavesTheCallersScreenTidy) {
  const TempDir dir;
  auto door = oneDoorBoard(dir, {"--charset", "utf8"});
  ASSERT_TRUE(door->readUntil("\x1b[7;31H", kHangGuard, 2)) << printable(door->output());
  ASSERT_TRUE(door->send("\r"));
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  VtScreen screen(25, 80);
  screen.feed(door->output());
  EXPECT_EQ(untidyEnd(screen), "") << printable(lastBytes(door->output(), 80));
  EXPECT_NE(screen.rowText(2).find("Line 1 of"), std::string::npos) << screen.rowText(2);
}

// With the animation on the last row a one-door board cannot end the call with a line end
// under it (that would scroll); the row is cleared instead, so what the caller's client writes
// when the call closes ("Connection closed by foreign host.") starts on an empty row rather
// than over half a frame.
TEST(ScreenEnd, OneDoorBoardLeavesTheLastFrameWholeOrCleared) {
  struct Case {
    int lines;
    int animationRow;
    bool cleared;
  };
  for (const Case c : {Case{3, 7, false}, Case{30, 24, true}}) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines");
    const TempDir dir;
    dir.write("zrb-joke.txt", jokeOf(c.lines));
    DoorSpawn spawn;
    spawn.workDir = dir.path();
    spawn.args = {"--telnet", "--charset", "utf8", "1", "0", "20"};
    auto door = DoorProcess::onSocketPair(spawn);
    const std::string frameAt = "\x1b[" + std::to_string(c.animationRow) + ";31H";
    ASSERT_TRUE(door->readUntil(frameAt, kHangGuard, 14)) << printable(door->output());
    ASSERT_TRUE(door->send("\r"));
    ASSERT_TRUE(door->waitExit());
    VtScreen screen(24, 80);
    screen.feed(door->output());
    const std::string shown = screen.rowText(c.animationRow);
    EXPECT_EQ(shown.find("STARTiN'") == std::string::npos, c.cleared) << shown;
    screen.feed("Connection closed by foreign host.\r\n");
    EXPECT_EQ(screen.scrolledRows(), c.cleared ? 1 : 0);
    const int closedRow = c.cleared ? c.animationRow - 1 : c.animationRow + 1;
    EXPECT_EQ(screen.rowText(closedRow).find("Connection closed by foreign host.   "), 0u)
        << screen.rowText(closedRow);
  }
}

// A one-door board: the door is the whole call, so the notice says the call ends; the caller
// hanging up cuts the wait short.
TEST(ScreenEnd, OneDoorBoardNoticeEndsTheCallAndAHangUpCutsItShort) {
  const TempDir dir;
  auto door = oneDoorBoard(dir, {"--idle-limit", "1"});
  ASSERT_TRUE(door->readUntil("Goodbye!")) << printable(lastBytes(door->output(), 200));
  EXPECT_NE(door->output().find("\x1b[0m\x1b[8;1H\x1b[2KNo key for too long: the call ends here."),
            std::string::npos)
      << printable(lastBytes(door->output(), 200));
  EXPECT_EQ(door->output().find("board"), std::string::npos);
  const auto hungUp = Clock::now();
  door->closeCaller();
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_LT(end->at - hungUp, Ms{kNoticeHoldMs});
}

}  // namespace
}  // namespace gag::test

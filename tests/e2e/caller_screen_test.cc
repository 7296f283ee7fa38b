// (One file past 300 lines: each kind of client is a row of the same screen tables.)
// The caller's screen as each kind of client leaves the door to find it out:
// a telnet client that reports its window, one that says nothing, one whose
// terminal only answers where its cursor is, and a board's DOOR.SYS that
// gives the page length. The real door on loopback, its bytes played into
// libvterm of the caller's size: nothing scrolls, the banner stays whole, the
// animation covers no joke text, a cut joke says so, and the cursor is hidden
// where the door knows it comes back, and shown again at the end.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "door/closing_animation.h"
#include "door/entry.h"
#include "door_process.h"
#include "drop_file_text.h"
#include "loopback.h"
#include "recording_host.h"
#include "text_checks.h"
#include "vterm_screen.h"
#include "wire/cursor_report.h"
#include "wire/output_encoder.h"

namespace gag::test {
namespace {

const std::string kBannerText =
    "  Zorbin (TM)  Gag-spinner V1.0" + std::string(26, ' ') + "Version Rel. 07/02/96  ";
// 70 columns: one piece on 80 columns, two on 60.
const std::string kLongLine =
    "This first line is long enough that a sixty-column window must cut it";
const std::string kBlock = "\xe2\x96\x88";
const std::string kEllipsis = "\xe2\x80\xa6";  // a cut joke's mark, to a UTF-8 caller
constexpr int kJokeLines = 60;  // taller than any screen here

std::string lineText(int k) { return "Line " + std::to_string(k) + " of the tall joke"; }

std::string tallJoke() {
  std::string file = "heading\n_____\n" + kLongLine + "\n";
  for (int k = 2; k <= kJokeLines; ++k) file += lineText(k) + "\n";
  return file;
}

// The door's bytes without the telnet commands in them, as a client shows them.
std::string withoutTelnet(const std::string& out) {
  std::string shown;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\xff') {
      shown += out[i];
    } else if (i + 1 < out.size() && out[i + 1] == '\xff') {
      shown += out[++i];
    } else if (i + 1 < out.size() && out[i + 1] == '\xfa') {
      i = out.find("\xff\xf0", i);
      if (i == std::string::npos) break;
      ++i;
    } else {
      i += 2;  // WILL, WONT, DO or DONT and its option
    }
  }
  return shown;
}

enum class Peer {
  kNaws,          // reports its window and names its terminal XTERM
  kSilent,        // answers nothing at all (nc, socat, cu)
  kCursorReport,  // no telnet, but its terminal answers the cursor report
  kDoorSys,       // a board's caller: DOOR.SYS says 20 rows
};

struct ScreenCase {
  const char* name;
  Peer peer;
  int rows;
  int columns;
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

// The rows the door must take the screen to have, and whether it hides the cursor.
int rowsTaken(const ScreenCase& c) {
  return c.peer == Peer::kSilent ? 24 : c.peer == Peer::kDoorSys ? 20 : c.rows;
}
int columnsTaken(const ScreenCase& c) {
  return c.peer == Peer::kSilent || c.peer == Peer::kDoorSys ? 80 : c.columns;
}
bool cursorHidden(const ScreenCase& c) {
  return c.peer == Peer::kNaws || c.peer == Peer::kCursorReport;
}

class CallerScreenTest : public ::testing::TestWithParam<ScreenCase> {
 protected:
  std::unique_ptr<DoorProcess> start(const ScreenCase& c, const std::string& jokes = tallJoke(),
                                     const std::vector<std::string>& options = {}) {
    dir_.write("zrb-joke.txt", jokes);
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = options;
    s.args.insert(s.args.end(), {"--charset", "utf8"});
    if (c.peer == Peer::kDoorSys) {
      s.args.insert(s.args.end(), {"-D", dir_.write("DOOR.SYS", kGapDoorSys.text({{21, "20"}}))});
      s.args.insert(s.args.end(), {"1", "0", "5"});
      return DoorProcess::onSocketPair(s);
    }
    s.args.insert(s.args.end(), {"--telnet", "1", "0", "5"});
    UniqueFd client = listener_.connect();
    UniqueFd connection = listener_.accept();
    s.fds[0] = s.fds[1] = connection.get();
    return DoorProcess::start(std::move(s), std::move(client));
  }

  // Plays the client's side of the questions the door asks before it draws.
  void answer(DoorProcess& door, const ScreenCase& c) {
    if (c.peer == Peer::kNaws) {
      ASSERT_TRUE(door.readUntil("\xff\xfd\x18")) << printable(door.output());
      ASSERT_TRUE(door.send("\xff\xfb\x1f\xff\xfa\x1f" +
                            std::string{'\0', static_cast<char>(c.columns), '\0',
                                        static_cast<char>(c.rows)} +
                            "\xff\xf0\xff\xfb\x18"));
      ASSERT_TRUE(door.readUntil("\xff\xfa\x18\x01\xff\xf0")) << printable(door.output());
      ASSERT_TRUE(door.send("\xff\xfa\x18" + std::string(1, '\0') + "XTERM\xff\xf0"));
    } else if (c.peer == Peer::kCursorReport) {
      ASSERT_TRUE(door.readUntil(kCursorReportRequest)) << printable(door.output());
      VtScreen terminal(c.rows, c.columns);
      terminal.feed(withoutTelnet(door.output()));
      const std::string report = terminal.takeAnswers();
      ASSERT_EQ(report, "\x1b[" + std::to_string(c.rows) + ";" +
                            std::to_string(c.columns) + "R");
      ASSERT_TRUE(door.send(report));
    }
  }

  TempDir dir_;
  LoopbackListener listener_;
};

TEST_P(CallerScreenTest, NothingScrollsAndTheAnimationCoversNoJokeText) {
  const ScreenCase& c = GetParam();
  auto door = start(c);
  answer(*door, c);
  if (HasFatalFailure()) return;
  const int rows = rowsTaken(c), width = std::min(columnsTaken(c), 80);
  const int column = std::max((width - kAnimationWidth) / 2 + 1, 1);
  const std::string frameAt = "\x1b[" + std::to_string(rows) + ";" + std::to_string(column) + "H";
  // Frame 14 holds "STARTiN'  AGAiN".
  ASSERT_TRUE(door->readUntil(frameAt, kHangGuard, 14)) << printable(lastBytes(door->output(), 300));

  VtScreen screen(c.rows, c.columns);
  screen.feed(withoutTelnet(door->output()));
  EXPECT_EQ(screen.scrolledRows(), 0);
  EXPECT_EQ(screen.rowText(1).substr(0, static_cast<size_t>(width)), kBannerText.substr(0, width));
  EXPECT_EQ(screen.cursorVisible(), !cursorHidden(c));

  // The joke from row 2 to two rows above the animation, the last line shown marked as cut,
  // nothing on the row between, and the animation alone on its row.
  const int lastShown = rows - 2;
  EXPECT_NE(screen.rowText(lastShown).find(kEllipsis), std::string::npos) << screen.rowText(lastShown);
  EXPECT_EQ(screen.rowText(rows - 1), std::string(static_cast<size_t>(c.columns), ' '));
  std::string animation = screen.rowText(rows);
  EXPECT_EQ(animation.substr(0, static_cast<size_t>(column - 1)),
            std::string(static_cast<size_t>(column - 1), ' '));
  EXPECT_NE(animation.find("STARTiN'"), std::string::npos) << animation;
  EXPECT_EQ(countOf(animation, "Line "), 0) << animation;
  for (int row = rows + 1; row <= c.rows; ++row) {
    EXPECT_EQ(screen.rowText(row), std::string(static_cast<size_t>(c.columns), ' ')) << row;
  }
  // On a narrow window the long first line comes in two pieces, each inside the width.
  if (width < 80) {
    // Column 3, after the block's three bytes in column 1.
    EXPECT_EQ(screen.rowText(2).find(kLongLine.substr(0, static_cast<size_t>(width - 4))),
              kBlock.size() + 1)
        << screen.rowText(2);
    EXPECT_NE(screen.rowText(3).find(kLongLine.substr(static_cast<size_t>(width - 4))),
              std::string::npos)
        << screen.rowText(3);
  } else {
    EXPECT_NE(screen.rowText(2).find(kLongLine), std::string::npos) << screen.rowText(2);
  }
  // Every line shown stays within the layout's columns.
  for (int row = 3; row <= rows; ++row) {
    const std::string text = screen.rowText(row) + "x";
    EXPECT_LE(text.find_last_not_of(' ', text.size() - 2) + 1, static_cast<size_t>(width))
        << row << ": " << text;
  }

  ASSERT_TRUE(door->send(std::string("\r\0", 2)));
  const auto end = door->waitExit();
  ASSERT_TRUE(end) << "Enter did not end the run";
  EXPECT_EQ(end->code, 0);
  VtScreen after(c.rows, c.columns);
  after.feed(withoutTelnet(door->output()));
  EXPECT_EQ(after.scrolledRows(), 0);
  EXPECT_TRUE(after.cursorVisible());
  EXPECT_EQ(after.rowText(1).substr(0, static_cast<size_t>(width)), kBannerText.substr(0, width));
}

// Lines of characters of two bytes each: the pieces read ahead at the cut are as long in bytes
// as any, and come through whole.
TEST_F(CallerScreenTest, ATallJokeOfWideBytesIsCutByWholeCharacters) {
  const ScreenCase c{"Naws80x24", Peer::kNaws, 24, 80};
  std::string accented;
  for (int i = 0; i < 70; ++i) accented += "\xc3\xa9";  // é
  std::string jokes = "_____\n";
  for (int k = 1; k <= 30; ++k) jokes += accented + "\n";
  auto door = start(c, jokes);
  answer(*door, c);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(door->readUntil("\x1b[24;31H", kHangGuard, 14)) << printable(lastBytes(door->output(), 300));
  VtScreen screen(c.rows, c.columns);
  screen.feed(withoutTelnet(door->output()));
  for (int row = 3; row <= 21; ++row) {
    EXPECT_EQ(screen.rowText(row), std::string(5, ' ') + accented + std::string(5, ' ')) << row;
  }
  EXPECT_EQ(screen.rowText(22), std::string(4, ' ') + accented + kEllipsis + std::string(5, ' '));
  ASSERT_TRUE(door->send(std::string("\r\0", 2)));
  ASSERT_TRUE(door->waitExit());
}

// The cursor comes back however the run ends: a limit's notice, a signal.
TEST_F(CallerScreenTest, TheCursorIsShownAgainOnEveryWayOut) {
  struct WayOut {
    const char* name;
    std::vector<std::string> options;
    int signal;
  };
  const WayOut ways[] = {{"idle limit", {"--idle-limit", "1"}, 0}, {"SIGTERM", {}, SIGTERM}};
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    const ScreenCase c{"Naws80x24", Peer::kNaws, 24, 80};
    auto door = start(c, "_____\nA short joke.\n", way.options);
    answer(*door, c);
    if (HasFatalFailure()) return;
    if (way.signal != 0) {
      ASSERT_TRUE(door->readUntil("\x1b[5;31H", kHangGuard, 3)) << printable(door->output());
      VtScreen during(c.rows, c.columns);
      during.feed(withoutTelnet(door->output()));
      EXPECT_FALSE(during.cursorVisible());
      door->kill(way.signal);
    }
    const auto end = door->waitExit();
    ASSERT_TRUE(end);
    VtScreen after(c.rows, c.columns);
    after.feed(withoutTelnet(door->output()));
    EXPECT_TRUE(after.cursorVisible()) << printable(lastBytes(door->output(), 120));
    EXPECT_EQ(countOf(door->output(), kHideCursor), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clients, CallerScreenTest,
    ::testing::Values(ScreenCase{"Naws80x25", Peer::kNaws, 25, 80},
                      ScreenCase{"Naws80x24", Peer::kNaws, 24, 80},
                      ScreenCase{"Naws60x20", Peer::kNaws, 20, 60},
                      ScreenCase{"Naws132x50", Peer::kNaws, 50, 132},
                      ScreenCase{"Silent80x25", Peer::kSilent, 25, 80},
                      ScreenCase{"Silent80x24", Peer::kSilent, 24, 80},
                      ScreenCase{"Silent132x50", Peer::kSilent, 50, 132},
                      ScreenCase{"CursorReport80x25", Peer::kCursorReport, 25, 80},
                      ScreenCase{"CursorReport80x24", Peer::kCursorReport, 24, 80},
                      ScreenCase{"CursorReport60x20", Peer::kCursorReport, 20, 60},
                      ScreenCase{"CursorReport132x50", Peer::kCursorReport, 50, 132},
                      ScreenCase{"DoorSysPageLength20", Peer::kDoorSys, 20, 80}),
    [](const auto& p) { return std::string(p.param.name); });

// The door's prints and cursor moves as one stream of bytes, in the order made.
class BytesHost : public RecordingHost {
 public:
  void hostGotoXY(int16_t column, int16_t row) override {
    bytes();
    bytes_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    RecordingHost::hostGotoXY(column, row);
  }
  const std::string& bytes() {
    bytes_ += output().substr(taken_);
    taken_ = output().size();
    return bytes_;
  }

 private:
  std::string bytes_;
  size_t taken_ = 0;
};

// What the door alone sends for `jokes` on 80 x 25 until Enter comes after `polls` polls, as a
// CP437 caller's terminal gets it (CR LF, a form feed as a clear).
std::string doorBytes(const std::string& jokes, int polls) {
  BytesHost host;
  host.setScreenRows(25);
  host.addFile("zrb-joke.txt", jokes);
  host.pressEnterAfterPolls(polls);
  const char* argv[] = {"gagspinner", "1", "0", "5"};
  runGagSpinner(host, 4, argv);
  OutputEncoder encoder({.utf8 = false, .crlf = true, .clearOnFormFeed = true});
  encoder.append(host.bytes());
  return encoder.pending();
}

// What an Enter-ended run on 80 x 25 sends: the door's own bytes for `jokes` up to the frame
// Enter ended, then the last line end under the animation.
void expectTheDoorsBytes(const std::string& out, const std::string& jokes) {
  const std::string end = "\x1b[0m\x1b[5;1H\r\n";
  ASSERT_TRUE(out.ends_with(end)) << printable(lastBytes(out, 100));
  const std::string drawn = out.substr(0, out.size() - end.size());
  const std::string expected = doorBytes(jokes, 10 * kFrameCount);
  EXPECT_EQ(drawn, expected.substr(0, drawn.size())) << printable(drawn.substr(0, 300));
  EXPECT_TRUE(drawn.ends_with("\x1b[2;1H")) << "the last frame is whole";
  EXPECT_GT(countOf(drawn, "\x1b[5;31H"), kFrameCount);
}

TEST(CallerScreen, ACp437CallerOfAnUnknownTerminalGetsTheDoorsBytesAndNothingMore) {
  const TempDir dir;
  const std::string jokes = "_____\nA joke that fits.\n";
  dir.write("zrb-joke.txt", jokes);
  LoopbackListener listener;
  UniqueFd client = listener.connect();
  UniqueFd connection = listener.accept();
  DoorSpawn s;
  s.workDir = dir.path();
  s.args = {"--telnet", "1", "0", "5"};
  s.fds[0] = s.fds[1] = connection.get();
  auto door = DoorProcess::start(std::move(s), std::move(client));
  ASSERT_TRUE(door->readUntil("\xff\xfd\x18")) << printable(door->output());
  ASSERT_TRUE(door->send(std::string("\xff\xfb\x1f\xff\xfa\x1f\0\x50\0\x19\xff\xf0\xff\xfb\x18", 16)));
  ASSERT_TRUE(door->readUntil("\xff\xfa\x18\x01\xff\xf0")) << printable(door->output());
  ASSERT_TRUE(door->send(std::string("\xff\xfa\x18\0DUMB\xff\xf0", 10)));
  ASSERT_TRUE(door->readUntil("\x1b[5;31H", kHangGuard, kFrameCount + 2));
  ASSERT_TRUE(door->send(std::string("\r\0", 2)));
  ASSERT_TRUE(door->waitExit());

  // Everything after the telnet requests.
  expectTheDoorsBytes(withoutTelnet(door->output()), jokes);
}

// A local terminal TERM does not name (or no TERM at all) gets the door's bytes as they always
// were: no cursor hidden, the line end under the animation at the end.
TEST(CallerScreen, ALocalTerminalOfAnUnknownNameGetsTheDoorsBytesAndNothingMore) {
  const std::string jokes = "_____\nA joke that fits.\n";
  for (const char* term : {"dumb", ""}) {
    SCOPED_TRACE(std::string("TERM=") + term);
    const TempDir dir;
    dir.write("zrb-joke.txt", jokes);
    DoorSpawn s;
    s.workDir = dir.path();
    s.env = {std::string("TERM=") + term};
    s.args = {"1", "0", "5"};
    auto door = DoorProcess::onPty(std::move(s));
    ASSERT_TRUE(door->readUntil("\x1b[5;31H", kHangGuard, kFrameCount + 2));
    ASSERT_TRUE(door->send("\r"));
    ASSERT_TRUE(door->waitExit());

    expectTheDoorsBytes(door->output(), jokes);
  }
}

}  // namespace
}  // namespace gag::test

// The sysop's own terminal: the real door on a pty whose TERM names a
// terminal the door knows gets its cursor hidden while the animation runs and
// shown again however the run ends; read through libvterm.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "door_process.h"
#include "text_checks.h"
#include "vterm_screen.h"
#include "wire/cursor_report.h"

namespace gag::test {
namespace {

// The animation's row on 25 rows, once per frame.
const std::string kFrameMove = "\x1b[5;31H";

std::unique_ptr<DoorProcess> startLocal(const TempDir& dir, const std::string& term,
                                        const std::vector<std::string>& options = {}) {
  dir.write("zrb-joke.txt", "_____\nA short joke.\n");
  DoorSpawn s;
  s.workDir = dir.path();
  s.env = {"TERM=" + term};
  s.args = options;
  s.args.insert(s.args.end(), {"1", "0", "5"});
  return DoorProcess::onPty(std::move(s));
}

bool cursorVisibleAfter(const std::string& bytes) {
  VtScreen screen(25, 80);
  screen.feed(bytes);
  return screen.cursorVisible();
}

// Every way a local run ends: the cursor is back on the sysop's terminal, hidden once only.
TEST(LocalCursor, IsShownAgainOnEveryWayOut) {
  struct WayOut {
    const char* name;
    std::vector<std::string> options;
    int signal;  // 0: the run ends by itself, or by Enter without options
  };
  const WayOut ways[] = {
      {"Enter", {}, 0},
      {"idle limit", {"--idle-limit", "1"}, 0},
      {"SIGTERM", {}, SIGTERM},
      {"SIGINT (Ctrl-C)", {}, SIGINT},
      {"SIGUSR1 (the fatal path)", {}, SIGUSR1},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    const TempDir dir;
    auto door = startLocal(dir, "xterm-256color", way.options);
    ASSERT_TRUE(door->readUntil(kFrameMove, kHangGuard, 3)) << printable(door->output());
    EXPECT_FALSE(cursorVisibleAfter(door->output())) << "hidden during the animation";
    if (way.signal != 0) {
      door->kill(way.signal);
    } else if (way.options.empty()) {
      ASSERT_TRUE(door->send("\r"));
    }
    const auto end = door->waitExit();
    ASSERT_TRUE(end);
    EXPECT_TRUE(cursorVisibleAfter(door->output())) << printable(lastBytes(door->output(), 120));
    EXPECT_EQ(countOf(door->output(), kHideCursor), 1);
  }
}

// The names come from the same table as a telnet client's terminal type, families and all.
TEST(LocalCursor, IsHiddenOnEveryKindOfTerminalTheDoorKnows) {
  for (const char* term : {"xterm", "screen.xterm-256color", "tmux-256color", "vt220", "linux",
                           "putty", "ansi", "syncterm"}) {
    SCOPED_TRACE(term);
    const TempDir dir;
    auto door = startLocal(dir, term);
    ASSERT_TRUE(door->readUntil(kFrameMove, kHangGuard, 3)) << printable(door->output());
    EXPECT_FALSE(cursorVisibleAfter(door->output()));
    ASSERT_TRUE(door->send("\r"));
    ASSERT_TRUE(door->waitExit());
    EXPECT_TRUE(cursorVisibleAfter(door->output()));
  }
}

}  // namespace
}  // namespace gag::test

// The Windows door in a local console under wine, on a pty: keys one at a
// time, Enter and Ctrl-C ending the run. wine's console keeps a screen model
// of its own that does not read escape sequences and breaks lines by its
// count of bytes, so what reaches the pty is checked for the door's text and
// the run's end, not cell by cell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "door_process.h"
#include "text_checks.h"

namespace gag::test {
namespace {

constexpr Ms kWineGuard{60000};

struct ConsoleKeyCase {
  const char* name;
  std::string key;
};
void PrintTo(const ConsoleKeyCase& c, std::ostream* os) { *os << c.name; }

class WindowsConsoleTest : public ::testing::TestWithParam<ConsoleKeyCase> {};

TEST_P(WindowsConsoleTest, KeyEndsTheLocalRunWithStatusZero) {
  TempDir dir;
  dir.write("zrb-joke.txt", "_____\nA local joke\n");
  std::string jokes = "Z:" + dir.path().string() + "/";
  DoorSpawn spawn;
  spawn.program = GAG_WINE_RUN;
  spawn.args = {
      GAG_WINE_PREFIX, GAG_WINDOWS_BUILD "/gagspinner.exe", "--dir", jokes, "1", "0", "50"};
  spawn.env = {"HOME=" + dir.path().string(), "LC_ALL=C.UTF-8"};
  auto door = DoorProcess::onPty(spawn);
  // The animation's first letter, bold, once the joke is shown.
  ASSERT_TRUE(door->readUntil("A local joke", kWineGuard)) << printable(door->output());
  ASSERT_TRUE(door->readUntil("STA", kWineGuard)) << printable(door->output());
  EXPECT_NE(door->output().find("Gag-spinner V1.0"), std::string::npos);
  ASSERT_TRUE(door->send(GetParam().key));
  const auto end = door->waitExit(kWineGuard);
  ASSERT_TRUE(end) << "the door went on after " << GetParam().name;
  EXPECT_EQ(end->code, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowsConsoleTest,
                         ::testing::Values(ConsoleKeyCase{"Enter", "\r"},
                                           ConsoleKeyCase{"CtrlC", "\x03"}),
                         [](const auto& p) { return std::string(p.param.name); });

// A local console run logs as a board's does, and its message for the sysop waits for the
// console to be put back rather than writing over the door's screen.
TEST(WindowsConsoleLogTest, LocalRunLogsItsLineWithTheProblem) {
  TempDir dir;
  const std::string log = "Z:" + (dir.path() / "door.log").string();
  DoorSpawn spawn;
  spawn.program = GAG_WINE_RUN;
  spawn.args = {GAG_WINE_PREFIX,
                GAG_WINDOWS_BUILD "/gagspinner.exe",
                "--log",
                log,
                "--dir",
                "Z:" + dir.path().string() + "/",
                "1",
                "0",
                "50"};
  spawn.env = {"HOME=" + dir.path().string(), "LC_ALL=C.UTF-8"};
  auto door = DoorProcess::onPty(spawn);
  ASSERT_TRUE(door->readUntil("STA", kWineGuard)) << printable(door->output());
  EXPECT_EQ(door->output().find("gagspinner:"), std::string::npos) << "said while drawing";
  ASSERT_TRUE(door->send("\r"));
  const auto end = door->waitExit(kWineGuard);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  const std::string line = slurp(dir.path() / "door.log");
  // The joke file as Windows writes it, though --dir was given with '/'.
  std::string shown = "Z:" + (dir.path() / "zrb-joke.txt").string();
  std::replace(shown.begin(), shown.end(), '/', '\\');
  EXPECT_NE(line.find(" node=- caller=- joke=- end=enter problem=\"cannot read the joke file " +
                      shown + ": "),
            std::string::npos)
      << line;
}

// Standard output a pipe nobody reads: the door's writes fill it and then wait, but never past
// the idle limit.
TEST(WindowsPipeTest, StalledReaderCannotHoldTheDoorPastTheIdleLimit) {
  TempDir dir;
  dir.write("zrb-joke.txt", "_____\nA local joke\n");
  int keys[2], screen[2];
  checked(pipe2(keys, O_CLOEXEC), "pipe2");
  checked(pipe2(screen, O_CLOEXEC), "pipe2");
  UniqueFd keysRead(keys[0]), keysWrite(keys[1]), screenRead(screen[0]), screenWrite(screen[1]);
  DoorSpawn spawn;
  spawn.program = GAG_WINE_RUN;
  spawn.args = {GAG_WINE_PREFIX,
                GAG_WINDOWS_BUILD "/gagspinner.exe",
                "--dir",
                "Z:" + dir.path().string() + "/",
                "--idle-limit",
                "2",
                "1",
                "0",
                "1"};
  spawn.env = {"HOME=" + dir.path().string()};
  spawn.fds = {{0, keysRead.get()}, {1, screenWrite.get()}};
  auto door = DoorProcess::start(spawn, UniqueFd());
  keysRead.reset();
  screenWrite.reset();
  const auto end = door->waitExit(kWineGuard);
  ASSERT_TRUE(end) << "a reader who never reads held the door";
  EXPECT_EQ(end->code, 0);
  // wine's start, the 2 s limit and the 2 s the last write may wait; a hang guard only.
  EXPECT_LT(end->at - door->startedAt(), Ms{20000});
}

}  // namespace
}  // namespace gag::test

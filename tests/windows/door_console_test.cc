// The Windows door in a local console under wine, on a pty: keys one at a
// time, Enter and Ctrl-C ending the run. wine's console keeps a screen model
// of its own that does not read escape sequences and breaks lines by its
// count of bytes, so what reaches the pty is checked for the door's text and
// the run's end, not cell by cell.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace gag::test

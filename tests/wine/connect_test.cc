// --connect in the Windows door under wine: it dials the test, which listens as
// a board in a listen mode would and is the caller on what it accepts.
#include <gtest/gtest.h>

#include <string>

#include "door_process.h"
#include "loopback.h"
#include "text_checks.h"

namespace gag::test {
namespace {

// Two runs of the door under one hang guard: in the first the test accepts the door's call, hands
// that socket to DoorProcess as the caller and ends the run with Enter; in the second the address
// is refused, so only the exit status and standard error count. Both start the door with an empty
// UniqueFd, since no caller exists before the door has dialled. The temporary directory doubles as
// HOME.
constexpr Ms kWineGuard{60000};

TEST(WindowsConnectTest, DialsTheBoardAndRunsOnTheConnection) {
  TempDir dir;
  dir.write("zrb-joke.txt", "_____\nA dialled joke\n");
  // Made before the arguments, which carry its port.
  LoopbackListener board;
  DoorSpawn spawn;
  spawn.program = GAG_WINE_RUN;
  spawn.args = {GAG_WINE_PREFIX,
                GAG_WINDOWS_BUILD "/gagspinner.exe",
                "--connect",
                "127.0.0.1:" + std::to_string(board.port()),
                "--dir",
                "Z:" + dir.path().string() + "/",
                "1",
                "0",
                "50"};
  spawn.env = {"HOME=" + dir.path().string(), "LC_ALL=C.UTF-8"};
  auto door = DoorProcess::start(spawn, UniqueFd());
  UniqueFd accepted = board.accept(kWineGuard);
  ASSERT_GE(accepted.get(), 0) << "the door never called: " << door->stderrText();
  // The socket moves into `door`, whose later reads and sends are the caller's; `accepted` must
  // not be used after this.
  door->connectCaller(std::move(accepted));
  ASSERT_TRUE(door->readUntil("A dialled joke", kWineGuard)) << printable(door->output());
  // Waits for the animation, so that the Enter below meets a running door.
  ASSERT_TRUE(door->readUntil(kFrameAt, kWineGuard)) << printable(door->output());
  ASSERT_TRUE(door->send("\r"));
  const auto end = door->waitExit(kWineGuard);
  ASSERT_TRUE(end) << "the door did not end on Enter";
  EXPECT_EQ(end->code, 0) << door->stderrText();
}

TEST(WindowsConnectTest, UnixSocketsAreRefusedWithOneLine) {
  TempDir dir;
  DoorSpawn spawn;
  spawn.program = GAG_WINE_RUN;
  spawn.args = {GAG_WINE_PREFIX,
                GAG_WINDOWS_BUILD "/gagspinner.exe",
                "--connect",
                "unix:/tmp/board.sock",
                "1",
                "0",
                "50"};
  spawn.env = {"HOME=" + dir.path().string(), "LC_ALL=C.UTF-8"};
  auto door = DoorProcess::start(spawn, UniqueFd());
  const auto end = door->waitExit(kWineGuard);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 2);
  // Searched for rather than compared whole, so other text on standard error does not fail the
  // test.
  EXPECT_NE(door->stderrText().find("gagspinner: cannot connect to unix:/tmp/board.sock: unix: "
                                    "sockets are for boards on Linux and the BSDs"),
            std::string::npos)
      << door->stderrText();
}

}  // namespace
}  // namespace gag::test

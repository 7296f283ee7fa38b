// Boards that hand the caller over in ways DOOR32.SYS does not quite say: the
// test is the board (it writes the drop file, leaves the caller's socket at a
// descriptor, sets up standard input as the board does) and is the caller.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "door_process.h"
#include "drop_file_text.h"
#include "loopback.h"
#include "temp_dir.h"
#include "text_checks.h"

namespace gag::test {
namespace {

constexpr int kHandle = 5;  // where the board leaves the caller's socket
const std::string kJokeFile = "_____\nA joke.\n";
const std::string kDraws = "Zorbin (TM)  Gag-spinner V1.0";

class BoardHandover : public ::testing::Test {
 protected:
  void SetUp() override { dir_.write("zrb-joke.txt", kJokeFile); }

  DoorSpawn spawn(const std::string& dropText) const {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = {"-D", dir_.write("door32.sys", dropText).string(), "--log", log().string(), "1", "0",
              "50"};
    return s;
  }
  std::filesystem::path log() const { return dir_.path() / "door.log"; }

  static void endWithEnter(DoorProcess& door) {
    ASSERT_TRUE(door.send("\r"));
    const auto end = door.waitExit();
    ASSERT_TRUE(end) << "the door did not end on Enter";
    EXPECT_EQ(end->code, 0);
  }

  TempDir dir_;
};

// WWIV's "DOOR32 (Socket)" exec mode on Linux: comm type 0, its socket on line 2, standard
// input /dev/null. The socket is the caller.
TEST_F(BoardHandover, WwivSocketModeRunsOnTheSocketItNames) {
  auto door = DoorProcess::withInheritedSocket(
      spawn(kWwivDoor32.text({{2, std::to_string(kHandle)}})), kHandle);
  ASSERT_TRUE(door->readUntil(kFrameAt)) << printable(door->output()) << door->stderrText();
  EXPECT_EQ(missingInOrder(door->output(), {"\x1b[H\x1b[2J", kDraws, "A joke."}), "");
  endWithEnter(*door);
  EXPECT_EQ(door->stdoutText(), "") << "nothing on the board's own output";
  EXPECT_EQ(door->stderrText(), "");
}

// WWIV's STDIO mode writes the same file, with standard input its own pty: the pty it is,
// though the socket is open in the door too.
TEST_F(BoardHandover, WwivStdioModeStaysOnItsPty) {
  auto [boardEnd, doorEnd] = loopbackTcpPair();
  DoorSpawn s = spawn(kWwivDoor32.text({{2, std::to_string(kHandle)}}));
  s.fds[kHandle] = doorEnd.get();
  auto door = DoorProcess::onPty(std::move(s));
  ASSERT_TRUE(door->readUntil(kFrameAt)) << printable(door->output());
  endWithEnter(*door);
  char byte = 0;
  EXPECT_EQ(recv(boardEnd.get(), &byte, 1, MSG_DONTWAIT), -1) << "the door wrote to the socket";
}

// Magicka runs a "stdio" door with its standard input and output a pty (or here, a pipe) it
// relays, and still names its socket in door32.sys: the door takes the socket, as the file
// says, and the log tells the sysop what to change.
TEST_F(BoardHandover, SocketNamedBesideAPipeIsUsedAndTheSysopIsTold) {
  auto [caller, accepted] = loopbackTcpPair();
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
  DoorSpawn s = spawn(kMysticDoor32.text({{2, std::to_string(kHandle)}, {4, "Magicka 0.13"}}));
  s.fds[kHandle] = accepted.get();
  s.fds[0] = readEnd.get();
  auto door = DoorProcess::start(std::move(s), std::move(caller));
  ASSERT_TRUE(door->readUntil(kFrameAt)) << printable(door->output()) << door->stderrText();
  endWithEnter(*door);
  EXPECT_NE(slurp(log()).find("door32.sys names socket 5, but standard input is a pipe: if your "
                              "board runs this door with standard I/O, point -D at door.sys"),
            std::string::npos)
      << slurp(log());
  EXPECT_EQ(door->stdoutText(), "");
}

}  // namespace
}  // namespace gag::test

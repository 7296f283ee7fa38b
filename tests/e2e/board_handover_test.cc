// Boards that hand the caller over in ways DOOR32.SYS does not quite say: the
// test is the board (it writes the drop file, leaves the caller's socket at a
// descriptor, sets up standard input as the board does) and is the caller.
#include <fcntl.h>
#include <pty.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "door_process.h"
#include "door_spawn.h"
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

// A board started from a shell passes its own terminal down as the door's standard input
// (WWIV's server, Magicka in the foreground): a pty the door does not lead. The caller is on
// the socket the file names, whichever way the board writes its comm type, and the log says
// nothing about a terminal.
TEST_F(BoardHandover, SocketWinsOverATerminalTheDoorDoesNotLead) {
  struct Case {
    const char* name;
    std::string drop;
  };
  const Case cases[] = {
      {"WWIV's comm type 0", kWwivDoor32.text({{2, std::to_string(kHandle)}})},
      {"comm type 2", kMysticDoor32.text({{2, std::to_string(kHandle)}, {4, "Magicka 0.13"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(log());
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    UniqueFd console(master), consoleSlave(slave);
    auto [caller, accepted] = loopbackTcpPair();
    DoorSpawn s = spawn(c.drop);
    s.fds[kHandle] = accepted.get();
    s.fds[0] = consoleSlave.get();  // not made its controlling terminal
    auto door = DoorProcess::start(std::move(s), std::move(caller));
    ASSERT_TRUE(door->readUntil(kFrameAt)) << printable(door->output()) << door->stderrText();
    EXPECT_EQ(missingInOrder(door->output(), {kDraws, "A joke."}), "");
    endWithEnter(*door);
    setNonBlocking(console.get());
    char byte = 0;
    EXPECT_EQ(::read(console.get(), &byte, 1), -1) << "the door wrote to the console";
    const std::string line = slurp(log());
    EXPECT_NE(line.find("end=enter"), std::string::npos) << line;
    EXPECT_EQ(line.find("problem="), std::string::npos) << line;
  }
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

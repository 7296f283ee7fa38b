// --connect: boards that listen and wait for the door to dial them (WWIV's
// "Listen Socket Port" and "Listen UNIX Socket" exec modes). The test is the
// board: it writes the drop file, listens, and is the caller on what it accepts.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "door_process.h"
#include "drop_file_text.h"
#include "loopback.h"
#include "temp_dir.h"
#include "text_checks.h"

namespace gag::test {
namespace {

const std::string kJokeFile = "_____\nA joke.\n";
const std::string kBanner = "Zorbin (TM)  Gag-spinner V1.0";

// A UNIX socket listening at `path`.
UniqueFd listenUnix(const std::string& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.get(), 1) != 0) {
    return UniqueFd();
  }
  return fd;
}

UniqueFd acceptWithin(int listener, Ms timeout) {
  pollfd p{listener, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1) return UniqueFd();
  return UniqueFd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
}

class Connect : public ::testing::Test {
 protected:
  void SetUp() override { dir_.write("zrb-joke.txt", kJokeFile); }

  DoorSpawn spawn(const std::string& target, std::vector<std::string> more = {}) const {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = {"--connect", target, "-D",
              dir_.write("door32.sys", kWwivDoor32.text({{2, "0"}})).string()};
    s.args.insert(s.args.end(), more.begin(), more.end());
    s.args.insert(s.args.end(), {"1", "0", "50"});
    return s;
  }

  // The door dials `listener`; the test takes the call and is the caller until Enter.
  static void callerGetsTheDoor(DoorSpawn s, int listener, bool telnet, std::string log = "") {
    if (!log.empty()) s.args.insert(s.args.begin(), {"--log", log});
    auto door = DoorProcess::start(std::move(s), UniqueFd());
    UniqueFd accepted = acceptWithin(listener, kHangGuard);
    ASSERT_GE(accepted.get(), 0) << "the door never called: " << door->stderrText();
    door->connectCaller(std::move(accepted));
    ASSERT_TRUE(door->readUntil(kFrameAt)) << printable(door->output()) << door->stderrText();
    EXPECT_EQ(missingInOrder(door->output(), {kBanner, "A joke."}), "");
    EXPECT_EQ(door->output().find('\xff') != std::string::npos, telnet)
        << "telnet only with --telnet: " << printable(door->output());
    ASSERT_TRUE(door->send(std::string("\r\0", 2)));
    const auto end = door->waitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
    EXPECT_EQ(door->stdoutText(), "") << "nothing on the board's own output";
  }

  TempDir dir_;
};

TEST_F(Connect, TcpToTheBoardsPort) {
  LoopbackListener board;
  callerGetsTheDoor(spawn("127.0.0.1:" + std::to_string(board.port())), board.fd(), false);
}

// The connection leads to the board, not to the caller: the line names it as the board's, and
// the drop file still names the caller.
TEST_F(Connect, TheLogNamesTheBoardNotTheCaller) {
  const std::string log = (dir_.path() / "door.log").string();
  LoopbackListener board;
  const std::string address = "127.0.0.1:" + std::to_string(board.port());
  callerGetsTheDoor(spawn(address), board.fd(), false, log);
  const std::string line = slurp(log);
  EXPECT_NE(line.find(" caller=\"SYSOP\" joke=1/1 end=enter board=" + address), std::string::npos)
      << line;
  EXPECT_EQ(line.find(" from="), std::string::npos) << line;

  const std::string path = (dir_.path() / "door.sock").string();
  UniqueFd unixBoard = listenUnix(path);
  ASSERT_GE(unixBoard.get(), 0);
  callerGetsTheDoor(spawn("unix:" + path), unixBoard.get(), false, log);
  EXPECT_NE(slurp(log).find(" board=unix:" + path), std::string::npos) << slurp(log);
}

TEST_F(Connect, TcpWithTelnetAsOnAnInheritedSocket) {
  LoopbackListener board;
  callerGetsTheDoor(spawn("127.0.0.1:" + std::to_string(board.port()), {"--telnet"}), board.fd(),
                    true);
}

TEST_F(Connect, UnixSocketPath) {
  const std::string path = (dir_.path() / "door.sock").string();
  UniqueFd board = listenUnix(path);
  ASSERT_GE(board.get(), 0);
  callerGetsTheDoor(spawn("unix:" + path), board.get(), false);
}

struct RefusalCase {
  const char* name;
  std::string target;  // {port}: a port nobody listens on
  std::string shown;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ConnectRefusal : public Connect, public ::testing::WithParamInterface<RefusalCase> {};

// Nobody there: one line for the sysop, exit status 2, nothing drawn; and quickly.
TEST_P(ConnectRefusal, NoBoardToReachIsOneRefusalLine) {
  const RefusalCase& c = GetParam();
  std::string target = c.target;
  int port = 0;
  {
    LoopbackListener closed;  // a port that was just free
    port = closed.port();
  }
  if (const auto at = target.find("{port}"); at != std::string::npos) {
    target.replace(at, 6, std::to_string(port));
  }
  target = target == "unix:{dir}" ? "unix:" + (dir_.path() / "nobody.sock").string() : target;
  DoorSpawn s;
  s.workDir = dir_.path();
  s.args = {"--connect", target, "1", "0", "50"};
  auto door = DoorProcess::start(std::move(s), UniqueFd());
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 2);
  EXPECT_EQ(door->stdoutText(), "");
  EXPECT_NE(door->stderrText().find("gagspinner: cannot connect to "), std::string::npos)
      << door->stderrText();
  EXPECT_NE(door->stderrText().find(c.shown), std::string::npos) << door->stderrText();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectRefusal,
    ::testing::Values(RefusalCase{"TcpNobodyListens", "127.0.0.1:{port}", "Connection refused"},
                      RefusalCase{"UnixNoSocket", "unix:{dir}", "No such file or directory"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace gag::test

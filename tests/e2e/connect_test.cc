// --connect: boards that listen and wait for the door to dial them (WWIV's
// "Listen Socket Port" and "Listen UNIX Socket" exec modes). The test is the
// board: it writes the drop file, listens, and is the caller on what it accepts.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <netinet/in.h>

#include <cstring>
#include <optional>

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
    beTheCaller(*door, listener, telnet);
  }

  static void beTheCaller(DoorProcess& process, int listener, bool telnet) {
    DoorProcess* door = &process;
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

// Clients of the test's own that fill `listener`'s backlog, so that the next connect waits (TCP)
// or is told EAGAIN (a UNIX socket).
std::vector<UniqueFd> fillBacklog(const sockaddr* address, socklen_t length, int family) {
  std::vector<UniqueFd> clients;
  for (int i = 0; i < 64; ++i) {
    UniqueFd c(::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int result = ::connect(c.get(), address, length);
    if (result != 0 && errno == EAGAIN) break;
    clients.push_back(std::move(c));
    if (family == AF_INET) {
      // A SYN the listener drops leaves the connect in progress: the backlog is full.
      pollfd p{clients.back().get(), POLLOUT, 0};
      if (::poll(&p, 1, 200) == 0) break;
    }
  }
  return clients;
}

// A board that does not answer, dialled by name or address: the door gives up within its 5 s,
// the name lookup included, and a stop signal ends the wait at once.
TEST_F(Connect, ABoardThatDoesNotAnswerHoldsTheDoorNoLongerThanItsBoundOrAStop) {
  // A listener whose backlog is full: the door's SYN is dropped, its connect waits.
  UniqueFd full(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(full.get(), reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(full.get(), 0), 0);
  ASSERT_EQ(::getsockname(full.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
  const auto clients = fillBacklog(reinterpret_cast<sockaddr*>(&address), length, AF_INET);
  const std::string fullTarget = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  // A name server that never answers, seen by the door alone.
  UniqueFd silent(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(53);
  server.sin_addr.s_addr = htonl(0x7f00004d);  // 127.0.0.77
  const bool haveSilentServer =
      geteuid() == 0 &&
      ::bind(silent.get(), reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
  const auto resolv = dir_.write("resolv.conf", "nameserver 127.0.0.77\noptions timeout:5 attempts:2\n");

  struct Case {
    const char* name;
    std::string target;
    bool silentNameServer;
    bool stop;  // SIGTERM a second in
    std::string said;
  };
  const Case cases[] = {
      {"a full backlog", fullTarget, false, false, "Connection timed out"},
      {"a full backlog, SIGTERM", fullTarget, false, true, "a stop signal came while it was dialled"},
      {"a silent name server", "board.gag-test:2323", true, false,
       "the name board.gag-test was not looked up within 5 s"},
      {"a silent name server, SIGTERM", "board.gag-test:2323", true, true,
       "a stop signal came while it was dialled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.silentNameServer && !haveSilentServer) {
      std::printf("[ skipped  ] %s: needs root for a name server of the test's own\n", c.name);
      continue;
    }
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = {"--connect", c.target, "1", "0", "50"};
    if (c.silentNameServer) s.resolvConf = resolv;
    const auto started = Clock::now();
    auto door = DoorProcess::start(std::move(s), UniqueFd());
    std::optional<DoorExit> end;
    Ms took{};
    if (c.stop) {
      ASSERT_FALSE(door->waitExit(Ms{1000}));
      const SignalledExit stopped = signalAndWait(*door, SIGTERM);
      end = stopped.end;
      took = stopped.took;
      ASSERT_TRUE(end);
      std::printf("[ figures  ] %s: exit %lld ms after SIGTERM\n", c.name,
                  static_cast<long long>(took.count()));
      EXPECT_LT(took, Ms{500 * kSlowdown});
    } else {
      end = door->waitExit(Ms{8000 * kSlowdown});
      ASSERT_TRUE(end);
      took = std::chrono::duration_cast<Ms>(end->at - started);
      std::printf("[ figures  ] %s: refused %lld ms after the start\n", c.name,
                  static_cast<long long>(took.count()));
      EXPECT_LT(took, Ms{5500 * kSlowdown}) << "past the 5 s bound";
    }
    EXPECT_EQ(end->code, 2);
    EXPECT_NE(door->stderrText().find("gagspinner: cannot connect to " + c.target + ": " + c.said),
              std::string::npos)
        << door->stderrText();
  }
}

// A UNIX socket's board with its backlog full answers EAGAIN at once: the door tries again
// until the board takes the call, within its bound.
TEST_F(Connect, AUnixSocketWithAFullBacklogIsTriedAgainUntilTheBoardAnswers) {
  const std::string path = (dir_.path() / "door.sock").string();
  UniqueFd board(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(board.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(board.get(), 0), 0);
  auto clients = fillBacklog(reinterpret_cast<sockaddr*>(&address), sizeof address, AF_UNIX);
  ASSERT_FALSE(clients.empty());
  auto door = DoorProcess::start(spawn("unix:" + path), UniqueFd());
  ASSERT_FALSE(door->waitExit(Ms{1000})) << door->stderrText();
  // The board gets to its queue: the ones before the door first.
  for (size_t i = 0; i < clients.size(); ++i) {
    ASSERT_GE(acceptWithin(board.get(), kHangGuard).get(), 0);
  }
  beTheCaller(*door, board.get(), false);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectRefusal,
    ::testing::Values(RefusalCase{"TcpNobodyListens", "127.0.0.1:{port}", "Connection refused"},
                      RefusalCase{"UnixNoSocket", "unix:{dir}", "No such file or directory"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace gag::test

// The real binary as a one-door board: each telnet connection accepted on a
// loopback listener becomes the door's stdin and stdout, as inetd hands it over.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "door_process.h"
#include "loopback.h"
#include "needed_tools.h"
#include "wire/cursor_report.h"

namespace gag::test {
namespace {

const std::string kJokeFile = "_____\nA telnet joke.\n";

// Telnet commands as the door and its peer spell them.
const std::string kWillEcho = "\xff\xfb\x01";
const std::string kWillSga = "\xff\xfb\x03";
const std::string kDoSga = "\xff\xfd\x03";

class DoorTelnetTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.write("zrb-joke.txt", kJokeFile); }

  // Starts the door on `connection` the way inetd would; `caller` is the test's end.
  std::unique_ptr<DoorProcess> serve(UniqueFd connection, UniqueFd caller,
                                     std::vector<std::string> options = {}) const {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = std::move(options);
    s.args.insert(s.args.end(), {"--telnet", "1", "0", "50"});
    s.fds[0] = s.fds[1] = connection.get();
    return DoorProcess::start(std::move(s), std::move(caller));
  }

  TempDir dir_;
  LoopbackListener listener_;
};

struct EnterCase {
  const char* name;
  std::vector<std::string> writes;  // sent one after another, each its own segment
};
void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

class DoorTelnetPeerTest : public DoorTelnetTest,
                           public ::testing::WithParamInterface<EnterCase> {};

TEST_P(DoorTelnetPeerTest, ScriptedPeerGetsCharacterModeAndEnterEndsTheRun) {
  UniqueFd client = listener_.connect();
  auto door = serve(listener_.accept(), std::move(client));

  // The door offers to echo and to drop go-ahead before it draws anything.
  ASSERT_TRUE(door->readUntil("Zorbin (TM)")) << printable(door->output());
  const std::string& out = door->output();
  EXPECT_LT(out.find(kWillEcho), out.find("Zorbin (TM)")) << printable(out);
  EXPECT_LT(out.find(kWillSga), out.find("Zorbin (TM)")) << printable(out);

  // Agree to both, offer SGA ourselves and our window size (WILL NAWS), and ask
  // for the door's terminal type (DO TTYPE), which it does not give.
  ASSERT_TRUE(door->send("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x03\xff\xfb\x1f\xff\xfd\x18"));
  const int seen = countOf(out, kFrameAt);
  ASSERT_TRUE(door->readUntil(kFrameAt, kHangGuard, seen + 3)) << printable(out);
  // Each offer made once and never repeated for an agreement; a refusal for the rest.
  EXPECT_EQ(countOf(out, kWillEcho), 1) << printable(out);
  EXPECT_EQ(countOf(out, kWillSga), 1) << printable(out);
  EXPECT_LE(countOf(out, kDoSga), 1) << printable(out);
  EXPECT_EQ(countOf(out, "\xff\xfd\x1f"), 1) << "DO NAWS not once: " << printable(out);
  EXPECT_EQ(countOf(out, "\xff\xfc\x18"), 1) << "no WONT TTYPE: " << printable(out);
  EXPECT_EQ(missingInOrder(out, {"\x1b[H\x1b[2J", "\x1b[2;1H\xdb",
                                 "\x1b[2;34H\x1b[40m\x1b[0;1mA telnet joke.\r\n", kFrameAt}),
            "");

  for (const std::string& bytes : GetParam().writes) {
    ASSERT_TRUE(door->send(bytes));
    door->readFor(Ms{20});  // lets each piece travel as its own segment
  }
  const auto end = door->waitExit();
  ASSERT_TRUE(end) << "Enter as " << GetParam().name << " did not end the run";
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(door->stderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Enters, DoorTelnetPeerTest,
    ::testing::Values(EnterCase{"CrNul", {std::string("\r\0", 2)}}, EnterCase{"CrLf", {"\r\n"}},
                      EnterCase{"CrThenNulApart", {"\r", std::string(1, '\0')}},
                      EnterCase{"AfterAnEscapedIac", {"x\xff\xffy", std::string("\r\0", 2)}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(DoorTelnetTest, CompressionMarkerLeavesTheAgreementAsItWas) {
  UniqueFd client = listener_.connect();
  auto door = serve(listener_.accept(), std::move(client));
  ASSERT_TRUE(door->readUntil("Zorbin (TM)")) << printable(door->output());
  const std::string agree = "\xff\xfd\x01\xff\xfd\x03\xff\xfb\x03";
  ASSERT_TRUE(door->send(agree));
  const std::string& out = door->output();
  ASSERT_TRUE(door->readUntil(kFrameAt)) << printable(out);

  // A client's COMPRESS2 marker, then the same agreement again: nothing to answer.
  ASSERT_TRUE(door->send("\xff\xfa\x56\xff\xf0" + agree));
  const int seen = countOf(out, kFrameAt);
  ASSERT_TRUE(door->readUntil(kFrameAt, kHangGuard, seen + 2)) << printable(out);
  EXPECT_EQ(countOf(out, kWillEcho), 1) << printable(out);
  EXPECT_EQ(countOf(out, kWillSga), 1) << printable(out);
  EXPECT_EQ(countOf(out, kDoSga), 1) << printable(out);

  // Turning SGA and echo off is acknowledged, once.
  ASSERT_TRUE(door->send("\xff\xfc\x03\xff\xfe\x01\xff\xfc\x03\xff\xfe\x01"));
  ASSERT_TRUE(door->readUntil("\xff\xfc\x01")) << printable(out);
  door->readFor(Ms{100});
  EXPECT_EQ(countOf(out, "\xff\xfe\x03"), 1) << "DONT SGA not once: " << printable(out);
  EXPECT_EQ(countOf(out, "\xff\xfc\x01"), 1) << "WONT ECHO not once: " << printable(out);

  ASSERT_TRUE(door->send(std::string("\r\0", 2)));
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
}

TEST_F(DoorTelnetTest, DebianTelnetClientGetsCharacterModeAndEnterReturns) {
  const char* telnet = "/usr/bin/telnet";
  GAG_NEED_TOOL(access(telnet, X_OK) == 0, "the telnet client (telnet)");
  DoorSpawn client;
  client.program = telnet;
  client.args = {"127.0.0.1", std::to_string(listener_.port())};
  auto user = DoorProcess::onPty(client);
  UniqueFd connection = listener_.accept();
  ASSERT_GE(connection.get(), 0) << "telnet did not connect: " << printable(user->output());
  auto door = serve(std::move(connection), UniqueFd());

  ASSERT_TRUE(user->readUntil("Zorbin (TM)")) << printable(user->output());
  // Character mode: the client has taken its terminal out of line editing and
  // local echo, so a key goes out as it is typed.
  const auto until = Clock::now() + kHangGuard;
  while ((user->terminalSettings().c_lflag & (ICANON | ECHO)) != 0 && Clock::now() < until) {
    user->readFor(Ms{20});
  }
  EXPECT_EQ(user->terminalSettings().c_lflag & (ICANON | ECHO), 0u);
  ASSERT_TRUE(user->readUntil(kFrameAt, kHangGuard, 2)) << printable(user->output());

  ASSERT_TRUE(user->send("\r"));
  const auto end = door->waitExit();
  ASSERT_TRUE(end) << "Enter typed into telnet did not end the run";
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(door->stderrText(), "");
  // The client sees the connection close and returns to its caller.
  ASSERT_TRUE(user->readUntil("Connection closed")) << printable(user->output());
  EXPECT_TRUE(user->waitExit());
}

// A client that answers the door's questions about its terminal: its window
// size (NAWS) and terminal type (TTYPE), or a refusal of either.
struct TerminalCase {
  const char* name;
  std::optional<int> rows;  // nullopt: WONT NAWS
  std::string type;         // empty: WONT TTYPE
  std::vector<std::string> options;
  bool utf8;  // the block arrives as UTF-8 rather than CP437
};
void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

// WILL NAWS and an 80-column window of `rows`, or WONT NAWS for nullopt.
std::string windowReply(std::optional<int> rows) {
  if (!rows) return "\xff\xfc\x1f";
  return "\xff\xfb\x1f\xff\xfa\x1f" + std::string{'\0', 80, '\0', static_cast<char>(*rows)} +
         "\xff\xf0";
}

class DoorTelnetTerminalTest : public DoorTelnetTest,
                               public ::testing::WithParamInterface<TerminalCase> {
 protected:
  // Answers the door's requests as `c` says, then waits for the animation.
  void answer(DoorProcess& door, const TerminalCase& c) {
    ASSERT_TRUE(door.readUntil(kDoTtype)) << printable(door.output());
    std::string reply = windowReply(c.rows);
    reply += c.type.empty() ? "\xff\xfc\x18" : "\xff\xfb\x18";
    ASSERT_TRUE(door.send(reply));
    if (!c.type.empty()) {
      ASSERT_TRUE(door.readUntil(kTtypeSend)) << printable(door.output());
      ASSERT_TRUE(door.send("\xff\xfa\x18" + std::string(1, '\0') + c.type + "\xff\xf0"));
    }
  }

  static constexpr std::string_view kDoTtype = "\xff\xfd\x18";
  static constexpr std::string_view kTtypeSend = "\xff\xfa\x18\x01\xff\xf0";
};

// The lowest row the door moved the cursor to.
// The lowest row the door drew on; the far corner a cursor report is asked from is none.
int lowestRow(std::string out) {
  static const std::regex position("\x1b\\[([0-9]+);[0-9]+H");
  for (size_t at = out.find(kCursorReportRequest); at != std::string::npos;
       at = out.find(kCursorReportRequest)) {
    out.erase(at, sizeof kCursorReportRequest - 1);
  }
  int lowest = 0;
  for (std::sregex_iterator it(out.begin(), out.end(), position), end; it != end; ++it) {
    lowest = std::max(lowest, std::stoi((*it)[1]));
  }
  return lowest;
}

// A one-door board's log line names where the call came from and the terminal its client
// named: without a drop file there is no node or caller name to go by.
TEST_F(DoorTelnetTest, OneDoorBoardLogSaysWhereTheCallCameFromAndWhichTerminal) {
  const std::string log = (dir_.path() / "door.log").string();
  UniqueFd client = listener_.connect();
  sockaddr_in local{};
  socklen_t size = sizeof local;
  ASSERT_EQ(getsockname(client.get(), reinterpret_cast<sockaddr*>(&local), &size), 0);
  auto door = serve(listener_.accept(), std::move(client), {"--log", log});
  ASSERT_TRUE(door->readUntil("\xff\xfd\x18")) << printable(door->output());
  ASSERT_TRUE(door->send("\xff\xfc\x1f\xff\xfb\x18"));  // WONT NAWS, WILL TTYPE
  ASSERT_TRUE(door->readUntil("\xff\xfa\x18\x01\xff\xf0")) << printable(door->output());
  ASSERT_TRUE(door->send("\xff\xfa\x18" + std::string(1, '\0') + "XTERM-256COLOR\xff\xf0"));
  ASSERT_TRUE(door->readUntil(kFrameAt)) << printable(door->output());
  ASSERT_TRUE(door->send(std::string("\r\0", 2)));
  ASSERT_TRUE(door->waitExit());
  const std::string line = slurp(log);
  EXPECT_NE(line.find(" node=- caller=- joke=1/1 end=enter from=127.0.0.1:" +
                      std::to_string(ntohs(local.sin_port)) +
                      " terminal=\"XTERM-256COLOR\" screen=80x24/none,utf8:name\n"),
            std::string::npos)
      << line;
}

// A connection the caller resets (telnet's ^] quit, a dropped line) no longer names its peer by
// the run's end; the line still says where the call came from.
TEST_F(DoorTelnetTest, ResetConnectionStillSaysWhereTheCallCameFrom) {
  const std::string log = (dir_.path() / "door.log").string();
  UniqueFd client = listener_.connect();
  sockaddr_in local{};
  socklen_t size = sizeof local;
  ASSERT_EQ(getsockname(client.get(), reinterpret_cast<sockaddr*>(&local), &size), 0);
  const linger reset{1, 0};  // close sends a reset, not a FIN
  ASSERT_EQ(setsockopt(client.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
  auto door = serve(listener_.accept(), std::move(client), {"--log", log});
  ASSERT_TRUE(door->readUntil("\xff\xfd\x18")) << printable(door->output());
  door->closeCaller();
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  const std::string line = slurp(log);
  EXPECT_NE(line.find(" end=hang-up from=127.0.0.1:" + std::to_string(ntohs(local.sin_port))),
            std::string::npos)
      << line;
}

TEST_P(DoorTelnetTerminalTest, TerminalTypePicksTheCharacterSet) {
  const TerminalCase& c = GetParam();
  UniqueFd client = listener_.connect();
  auto door = serve(listener_.accept(), std::move(client), c.options);
  answer(*door, c);
  ASSERT_TRUE(door->readUntil(kFrameAt)) << printable(door->output());
  const std::string& out = door->output();
  // The door asks before it draws, and draws the whole first screen in one character set.
  EXPECT_LT(out.find(kDoTtype), out.find("Zorbin (TM)")) << printable(out);
  const std::string utf8Block = kPark + "\xe2\x96\x88", cp437Block = kPark + "\xdb";
  EXPECT_EQ(countOf(out, utf8Block) > 0, c.utf8) << printable(out);
  EXPECT_EQ(countOf(out, cp437Block) > 0, !c.utf8) << printable(out);

  ASSERT_TRUE(door->send(std::string("\r\0", 2)));
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(door->stderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, DoorTelnetTerminalTest,
    ::testing::Values(
        TerminalCase{"XtermTakesUtf8", 24, "XTERM-256COLOR", {}, true},
        TerminalCase{"LinuxConsoleTakesUtf8", 25, "LINUX", {}, true},
        TerminalCase{"AnsiBbsTakesCp437", 24, "ANSI-BBS", {}, false},
        TerminalCase{"SyncTermTakesCp437", 25, "syncterm", {}, false},
        TerminalCase{"UnknownNameKeepsCp437", 24, "DUMB", {}, false},
        TerminalCase{"BothRefusedKeepsCp437", std::nullopt, "", {}, false},
        TerminalCase{"CharsetOptionStillDecides", 24, "XTERM", {"--charset", "cp437"}, false},
        TerminalCase{
            "CharsetOptionUtf8ForAnAnsiTerminal", 24, "ANSI", {"--charset", "utf8"}, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(DoorTelnetTest, WindowRowsFromNawsKeepATallJokeOnTheCallersScreen) {
  std::string tall = "_____\n";
  for (int line = 1; line <= 20; ++line)
    tall += "Line " + std::to_string(line) + " of a tall joke.\n";
  dir_.write("zrb-joke.txt", tall);
  // With 12 rows the animation takes the last one and the joke stops two rows above it, cut;
  // with none reported the screen is taken for 24 rows, and the joke fits.
  struct Window {
    std::optional<int> rows;
    int lowest;
    const char* lastShown;
    const char* notShown;
  };
  for (const Window& w : {Window{12, 12, "Line 9 of a tall joke....", "Line 10 of"},
                          Window{std::nullopt, 24, "Line 20 of a tall joke.", "..."}}) {
    UniqueFd client = listener_.connect();
    auto door = serve(listener_.accept(), std::move(client));
    ASSERT_TRUE(door->readUntil("\xff\xfd\x18")) << printable(door->output());
    ASSERT_TRUE(door->send("\xff\xfc\x18" + windowReply(w.rows)));
    // Two frames of the animation, wherever its row is.
    ASSERT_TRUE(door->readUntil(";31H", kHangGuard, 4)) << printable(door->output());
    ASSERT_TRUE(door->send(std::string("\r\0", 2)));
    ASSERT_TRUE(door->waitExit());
    const std::string& out = door->output();
    EXPECT_EQ(lowestRow(out), w.lowest) << printable(out);
    EXPECT_GT(countOf(out, w.lastShown), 0) << printable(out);
    EXPECT_EQ(countOf(out, w.notShown), 0) << printable(out);
  }
}

TEST_F(DoorTelnetTest, RecordingIsAsTallAsTheWindowTheClientReportsOnItsTerminal) {
  dir_.write("zrb-joke.txt", "_____\nA joke.\n");
  const std::filesystem::path cast = dir_.path() / "run.cast";
  UniqueFd client = listener_.connect();
  auto door = serve(listener_.accept(), std::move(client), {"--record", cast.string()});
  ASSERT_TRUE(door->readUntil("\xff\xfd\x18")) << printable(door->output());
  // The window comes after the recording was opened, before anything is drawn; a player that
  // took the pty's or the PC's 25 rows would scroll a tall joke and show its lines twice.
  ASSERT_TRUE(door->send("\xff\xfb\x18" + windowReply(40)));
  ASSERT_TRUE(door->readUntil("\xff\xfa\x18\x01\xff\xf0")) << printable(door->output());
  ASSERT_TRUE(door->send("\xff\xfa\x18" + std::string(1, '\0') + "XTERM-256COLOR\xff\xf0"));
  ASSERT_TRUE(door->readUntil(kFrameAt)) << printable(door->output());
  ASSERT_TRUE(door->send(std::string("\r\0", 2)));
  ASSERT_TRUE(door->waitExit());
  const std::string recording = slurp(cast);
  const std::string header = recording.substr(0, recording.find('\n'));
  EXPECT_NE(header.find("\"width\": 80, \"height\": 40,"), std::string::npos) << header;
  EXPECT_NE(header.find("\"TERM\": \"xterm-256color\""), std::string::npos) << header;
  EXPECT_EQ(countOf(recording, "\"version\": 2"), 1) << "one header, at the top";
}

}  // namespace
}  // namespace gag::test

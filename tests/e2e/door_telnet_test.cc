// The real binary as a one-door board: each telnet connection accepted on a
// loopback listener becomes the door's stdin and stdout, as inetd hands it over.
#include <gtest/gtest.h>
#include <unistd.h>

#include "door_process.h"
#include "loopback.h"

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
  std::unique_ptr<DoorProcess> serve(UniqueFd connection, UniqueFd caller) const {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = {"--telnet", "1", "0", "50"};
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

TEST_F(DoorTelnetTest, DebianTelnetClientGetsCharacterModeAndEnterReturns) {
  const char* telnet = "/usr/bin/telnet";
  if (access(telnet, X_OK) != 0) GTEST_SKIP() << "no telnet client installed";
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

}  // namespace
}  // namespace gag::test

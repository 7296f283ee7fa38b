// The real binary handed a caller's socket by a board through DOOR32.SYS.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "door_process.h"
#include "drop_file_text.h"
#include "loopback.h"

namespace gag::test {
namespace {

// The drop file's text and the descriptor map both use this number, so the handle the door reads
// in door32.sys is the one it inherits.
constexpr int kHandle = 5;  // where the board leaves the caller's socket
// 0xFF is a printable CP437 byte in a joke, and the telnet IAC on the wire.
const std::string kJokeFile = "_____\nIAC \xff here\n";

// The two kinds of stream socket a caller may arrive on; tests that take it as a parameter expect
// the same behaviour on both.
enum class Transport { kSocketPair, kTcp };

std::string transportName(Transport t) { return t == Transport::kTcp ? "Tcp" : "SocketPair"; }
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the type
// it prints.
void PrintTo(Transport t, std::ostream* os) { *os << transportName(t); }

// GoogleTest builds a new fixture for each test, so every case gets its own directory, joke file
// and drop file, and cases can run in parallel without sharing files.
class DoorSocketTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.write("zrb-joke.txt", kJokeFile); }

  // Writes `dropText` as the drop file and puts `-D` with its path ahead of `options`: {"1", "0",
  // "50"} gives -D <path> 1 0 50. Descriptors are left for the caller to map.
  DoorSpawn spawn(std::vector<std::string> options, const std::string& dropText) const {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = {"-D", dir_.write("door32.sys", dropText).string()};
    s.args.insert(s.args.end(), options.begin(), options.end());
    return s;
  }

  // The caller's connection at descriptor kHandle; stdin is /dev/null, stdout is captured.
  static std::unique_ptr<DoorProcess> onHandle(Transport transport, DoorSpawn s) {
    if (transport == Transport::kSocketPair) return DoorProcess::withInheritedSocket(s, kHandle);
    // `accepted` is only lent to the spawn by number, so it has to stay open until start() has
    // returned; `client` is handed over and becomes the caller's end that the test reads and types
    // on.
    auto [client, accepted] = loopbackTcpPair();
    s.fds[kHandle] = accepted.get();
    return DoorProcess::start(std::move(s), std::move(client));
  }

  TempDir dir_;
};

struct IacCase {
  Transport transport;
  bool telnet;
};
void PrintTo(const IacCase& c, std::ostream* os) {
  *os << transportName(c.transport) << (c.telnet ? " with telnet" : "");
}

class DoorSocketIacTest : public DoorSocketTest, public ::testing::WithParamInterface<IacCase> {};

TEST_P(DoorSocketIacTest, CallerGetsTheDoorOnTheNamedSocket) {
  std::vector<std::string> options = {"1", "0", "50"};
  // The option goes in front of the three numbers, giving --telnet 1 0 50.
  if (GetParam().telnet) options.insert(options.begin(), "--telnet");
  auto door = onHandle(GetParam().transport, spawn(options, door32For(2, kHandle)));
  ASSERT_TRUE(door->readUntil(kFrameAt, kHangGuard, 2))
      << printable(door->output()) << door->stderrText();

  const std::string& out = door->output();
  // The joke line is 11 bytes with its newline, so it is centred at column 40 - 11/2 + 1 = 36 in
  // integer division. The same column is expected with telnet, so the doubled 0xFF must not count
  // towards the width.
  EXPECT_EQ(missingInOrder(out, {"\x1b[H\x1b[2J", "Zorbin (TM)  Gag-spinner V1.0", "\x1b[2;1H\xdb",
                                 "\x1b[2;36H", kFrameAt}),
            "");
  // Plain: the byte as it is. Telnet: doubled, or the client would take it for a command.
  if (GetParam().telnet) {
    // Three, because each of the three fade steps prints the whole line again, and all of them
    // come before the first animation frame.
    EXPECT_EQ(countOf(out, "IAC \xff\xff here\r\n"), 3) << printable(out);
    // In a doubled line the first 0xFF is followed by another 0xFF, not by a space, so this finds
    // only lines that went out without doubling.
    EXPECT_EQ(countOf(out, "IAC \xff here"), 0);
  } else {
    EXPECT_EQ(countOf(out, "IAC \xff here\r\n"), 3) << printable(out);
    EXPECT_EQ(countOf(out, "\xff\xff"), 0);
  }

  // Telnet clients send Enter as CR NUL. The explicit length keeps the NUL, which would otherwise
  // end the literal after one byte.
  ASSERT_TRUE(door->send(std::string("\r\0", 2)));
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  // With the caller on the named socket, a byte here would mean that part of the drawing went to
  // standard output.
  EXPECT_EQ(door->stdoutText(), "");
  EXPECT_EQ(door->stderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Channels, DoorSocketIacTest,
    ::testing::Values(IacCase{Transport::kSocketPair, false}, IacCase{Transport::kSocketPair, true},
                      IacCase{Transport::kTcp, false}, IacCase{Transport::kTcp, true}),
    [](const auto& p) {
      // Test names may hold only letters, digits and underscores, so this builds "TcpTelnet" where
      // PrintTo can write "Tcp with telnet".
      return transportName(p.param.transport) + (p.param.telnet ? "Telnet" : "Plain");
    });

class DoorSocketHangUpTest : public DoorSocketTest,
                             public ::testing::WithParamInterface<Transport> {};

TEST_P(DoorSocketHangUpTest, CallerHangingUpEndsTheRunWithinOneFrame) {
  auto door = onHandle(GetParam(), spawn({"1", "0", "200"}, door32For(2, kHandle)));
  ASSERT_TRUE(door->readUntil(kFrameAt, kHangGuard, 2)) << printable(door->output());
  // Taken before the close, so the measured time covers the whole hang-up; with a slowdown of 1
  // the limit is 200 + 800 = 1000 ms.
  const auto hungUp = Clock::now();
  door->closeCaller();
  const auto end = door->waitExit();
  ASSERT_TRUE(end) << "the door went on after its caller left";
  EXPECT_EQ(end->code, 0);
  EXPECT_LT(end->at - hungUp, Ms{200 + 800 * kSlowdown});  // a hang guard only
  EXPECT_EQ(door->stderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(Channels, DoorSocketHangUpTest,
                         ::testing::Values(Transport::kSocketPair, Transport::kTcp),
                         [](const auto& p) { return transportName(p.param); });

struct NotSocketCase {
  const char* name;
  int handle;
  // What the test places at `handle`; with kNothing it maps no descriptor there, though the drop
  // file still names the number.
  enum { kPipeOnIt, kNothing, kRegularFile, kListener, kDatagram } what;
};
void PrintTo(const NotSocketCase& c, std::ostream* os) { *os << c.name; }

class DoorSocketRefusalTest : public DoorSocketTest,
                              public ::testing::WithParamInterface<NotSocketCase> {};

TEST_P(DoorSocketRefusalTest, HandleThatIsNoSocketFailsBeforeDrawing) {
  const NotSocketCase& c = GetParam();
  DoorSpawn s = spawn({"1", "0", "50"}, door32For(2, c.handle));
  int ends[2] = {-1, -1};
  // Close-on-exec matters for the unused-number case: without it, a descriptor of the test that
  // happened to be 9 would reach the door under that number.
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
  UniqueFd file(open((dir_.path() / "zrb-joke.txt").c_str(), O_RDONLY | O_CLOEXEC));
  // The map takes bare numbers, and the owners declared in this test keep them open until the door
  // has been started and has exited.
  if (c.what == NotSocketCase::kPipeOnIt) s.fds[c.handle] = readEnd.get();
  if (c.what == NotSocketCase::kRegularFile) s.fds[c.handle] = file.get();
  // Sockets, but no caller's connection: the board's own listener, a datagram socket.
  LoopbackListener listener;
  UniqueFd datagram(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (c.what == NotSocketCase::kListener) s.fds[c.handle] = listener.fd();
  if (c.what == NotSocketCase::kDatagram) s.fds[c.handle] = datagram.get();
  auto door = DoorProcess::start(std::move(s), UniqueFd());

  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 2);
  const std::string& err = door->stderrText();
  EXPECT_TRUE(err.starts_with("gagspinner: ")) << err;
  // One newline in all, together with the newline required at the end, means exactly one line of
  // message.
  EXPECT_EQ(countOf(err, "\n"), 1) << err;
  EXPECT_TRUE(err.ends_with("\n")) << err;
  EXPECT_NE(err.find(std::to_string(c.handle)), std::string::npos) << err;
  EXPECT_EQ(printable(door->stdoutText()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Handles, DoorSocketRefusalTest,
    ::testing::Values(NotSocketCase{"PipeOnStdin", 0, NotSocketCase::kPipeOnIt},
                      NotSocketCase{"UnusedNumber", 9, NotSocketCase::kNothing},
                      NotSocketCase{"RegularFile", kHandle, NotSocketCase::kRegularFile},
                      NotSocketCase{"ListeningSocket", kHandle, NotSocketCase::kListener},
                      NotSocketCase{"DatagramSocket", kHandle, NotSocketCase::kDatagram}),
    [](const auto& p) { return std::string(p.param.name); });

// Channels that cannot carry a caller, refused with exit 2 and one line before anything is
// drawn: half a connection, and telnet where no caller's telnet can be.
struct MixUpCase {
  const char* name;
  enum { kSocketInPipeOut, kPipeInSocketOut, kTelnetOnPty, kTelnetOnPipe } what;
  // The message without its "gagspinner: " prefix and closing newline; the test adds both and
  // compares the whole of stderr, so any change of wording in the door must be made here too.
  const char* says;
};
void PrintTo(const MixUpCase& c, std::ostream* os) { *os << c.name; }

class DoorChannelMixUpTest : public DoorSocketTest,
                             public ::testing::WithParamInterface<MixUpCase> {};

TEST_P(DoorChannelMixUpTest, IsRefusedBeforeDrawing) {
  const MixUpCase& c = GetParam();
  // Built without spawn(), since a drop file would name the channel itself; here the door has to
  // judge its standard input and output.
  DoorSpawn s;
  s.workDir = dir_.path();
  s.args = {"1", "0", "50"};
  const bool telnet = c.what == MixUpCase::kTelnetOnPty || c.what == MixUpCase::kTelnetOnPipe;
  if (telnet) s.args.insert(s.args.begin(), "--telnet");
  int ends[2] = {-1, -1};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  UniqueFd caller(ends[0]), doors(ends[1]);
  // `ends` can be used again because the socket pair already belongs to `caller` and `doors`.
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
  std::unique_ptr<DoorProcess> door;
  switch (c.what) {
    case MixUpCase::kSocketInPipeOut:
      s.fds[0] = doors.get();  // stdout stays the harness's captured pipe
      break;
    case MixUpCase::kPipeInSocketOut:
      s.fds[0] = readEnd.get();
      s.fds[1] = doors.get();
      break;
    case MixUpCase::kTelnetOnPipe:
      s.fds[0] = readEnd.get();
      break;
    case MixUpCase::kTelnetOnPty:
      // On a pty, stderr would otherwise mix with the drawing; kept apart, the message can be
      // compared exactly and the terminal's output checked to be empty.
      s.stderrApart = true;
      door = DoorProcess::onPty(s);
      break;
  }
  // The pty case has already started its door, so only the other three start here, with `caller`
  // as the test's end of the connection.
  if (!door) door = DoorProcess::start(std::move(s), std::move(caller));
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 2);
  EXPECT_EQ(door->stderrText(), std::string("gagspinner: ") + c.says + "\n");
  EXPECT_EQ(printable(door->output() + door->stdoutText()), "") << "drawn before the refusal";
}

INSTANTIATE_TEST_SUITE_P(
    Channels, DoorChannelMixUpTest,
    ::testing::Values(
        MixUpCase{"SocketInPipeOut", MixUpCase::kSocketInPipeOut,
                  "standard input is a socket but standard output is not; a caller's connection "
                  "must be both"},
        MixUpCase{"PipeInSocketOut", MixUpCase::kPipeInSocketOut,
                  "standard output is a socket but standard input is not; a caller's connection "
                  "must be both"},
        MixUpCase{"TelnetOnALocalTerminal", MixUpCase::kTelnetOnPty,
                  "--telnet needs the caller's connection (a socket) on standard input and "
                  "output, or a board's drop file"},
        MixUpCase{"TelnetOnAPipe", MixUpCase::kTelnetOnPipe,
                  "--telnet needs the caller's connection (a socket) on standard input and "
                  "output, or a board's drop file"}),
    [](const auto& p) { return std::string(p.param.name); });

// The drop file says local (type 0) but still names a live socket. The door must talk over
// standard input and output and leave that socket alone, in both directions.
TEST_F(DoorSocketTest, LocalTypeUsesStdioEvenWhenLineTwoNamesALiveSocket) {
  int decoy[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, decoy), 0);
  UniqueFd decoyPeer(decoy[0]), decoyChild(decoy[1]);
  DoorSpawn s = spawn({"1", "0", "50"}, door32For(0, kHandle));
  s.fds[kHandle] = decoyChild.get();
  auto door = DoorProcess::onSocketPair(std::move(s));
  // Only after the start, which needs the number open. From here the test holds no copy of the
  // door's end, so that end can close when the door exits and the recv() below can see it.
  decoyChild.reset();
  ASSERT_TRUE(door->readUntil(kFrameAt, kHangGuard, 2)) << printable(door->output());

  // An Enter on the other socket is not the caller's: the animation goes on.
  ASSERT_EQ(send(decoyPeer.get(), "\r", 1, MSG_NOSIGNAL), 1);
  // Counts from what has been read so far: if 2 frames were seen, it waits for 5. One more frame
  // might already have been on its way when the Enter was sent; three more show that the loop goes
  // on.
  const int seen = countOf(door->output(), kFrameAt);
  ASSERT_TRUE(door->readUntil(kFrameAt, kHangGuard, seen + 3));
  // A zero wait only asks whether the door has already exited.
  ASSERT_FALSE(door->waitExit(Ms{0}));

  // The same key on the real channel does end the run, which shows that the earlier Enter was
  // ignored for where it came from.
  ASSERT_TRUE(door->send("\r"));
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  // End of file, or a reset for the Enter left unread there; never a byte.
  char byte = 0;
  // Read after the exit, when anything the door had written would already be queued and recv()
  // would return 1; MSG_DONTWAIT keeps the test from hanging.
  EXPECT_LE(recv(decoyPeer.get(), &byte, 1, MSG_DONTWAIT), 0) << "the door wrote to the decoy";
  EXPECT_EQ(door->stderrText(), "");
}

}  // namespace
}  // namespace gag::test

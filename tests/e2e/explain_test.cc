// --explain, the sysop's dry run, on the channels boards give the door: it says
// what the run would do and draws nothing, reads no key and writes no file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "door_process.h"
#include "drop_file_text.h"
#include "loopback.h"
#include "temp_dir.h"
#include "text_checks.h"

namespace gag::test {
namespace {

constexpr int kHandle = 5;
const std::string kJokeFile = "_____\nOne.\n_____\nTwo.\n_____\nThree.\n";
const std::string kBanner = "Zorbin (TM)  Gag-spinner V1.0";
const std::string kRuns = "It would run (exit status 0).";

class Explain : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("zrb-joke.txt", kJokeFile);
    for (const char* sub : {"node1", "node3", "wwiv"}) {
      std::filesystem::create_directory(dir_.path() / sub);
    }
  }

  DoorSpawn spawn(std::vector<std::string> args) const {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = {"--explain", "--log", log().string()};
    s.args.insert(s.args.end(), args.begin(), args.end());
    return s;
  }
  std::filesystem::path log() const { return dir_.path() / "door.log"; }

  // Waits for the end and checks what every dry run must leave undone.
  static void endsWithoutARun(DoorProcess& door, const std::string& shown, int status) {
    const auto end = door.waitExit();
    ASSERT_TRUE(end) << "a dry run must not wait for anything";
    EXPECT_EQ(end->code, status) << shown;
    EXPECT_EQ(shown.find(kBanner), std::string::npos) << "drew the banner";
    EXPECT_EQ(shown.find("\x1b["), std::string::npos) << "sent an escape";
  }

  TempDir dir_;
};

TEST_F(Explain, LocalRunOnAPipe) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
  DoorSpawn s = spawn({"0", "300", "80"});
  s.fds[0] = readEnd.get();
  auto door = DoorProcess::start(std::move(s), UniqueFd());
  endsWithoutARun(*door, door->stdoutText(), 0);
  const std::string out = door->stdoutText();
  EXPECT_EQ(missingInOrder(
                out, {"numbers:      JOKE_COUNT 0 (count the jokes), LINE_DELAY 300 ms",
                      "drop file:    none: a local run", "channel:      standard input and output",
                      "stdin:        a pipe", "charset:      CP437", "time limit:   none",
                      "idle limit:   none", "screen rows:  24 (nothing told)",
                      "joke file:    zrb-joke.txt, 3 jokes", kRuns}),
            "")
      << out;
  EXPECT_FALSE(std::filesystem::exists(log())) << "a dry run writes no log line";
}

// Magicka's stdio door: its pty as standard input, its socket named in door32.sys.
TEST_F(Explain, BoardsPtyAndTheSocketItNamesGiveTheWarning) {
  auto [boardEnd, doorEnd] = loopbackTcpPair();
  DoorSpawn s = spawn(
      {"-D",
       dir_.write("node1/door32.sys",
                  kMysticDoor32.text(
                      {{2, std::to_string(kHandle)}, {4, "Magicka 0.13"}, {7, "jane"}, {11, "1"}}))
           .string(),
       "0", "300", "80"});
  s.fds[kHandle] = doorEnd.get();
  auto door = DoorProcess::onPty(std::move(s));
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  door->readFor(Ms{50});
  const std::string out = door->output();
  EXPECT_EQ(end->code, 0) << printable(out);
  EXPECT_EQ(missingInOrder(out, {"door32.sys (DOOR32.SYS)", "board:        Magicka 0.13",
                                 "node:         1 (from line 11)", "caller:       jane",
                                 "channel:      socket 5, as the drop file says",
                                 "stdin:        a terminal or pty", "time limit:   45 minutes",
                                 "idle limit:   300 seconds",
                                 "screen rows:  where the caller's cursor stops when asked (a "
                                 "position report), else 24 (nothing told)",
                                 "warning:      gagspinner: door32.sys names socket 5, but "
                                 "standard input is a terminal: if your board runs this door "
                                 "with standard I/O, point -D at door.sys",
                                 kRuns}),
            "")
      << printable(out);
  char byte = 0;
  EXPECT_EQ(recv(boardEnd.get(), &byte, 1, MSG_DONTWAIT), -1) << "wrote to the caller's socket";
}

// A one-door board under inetd: the socket is standard input and output. The dry run speaks
// no telnet to it, even with --telnet.
TEST_F(Explain, OneDoorBoardOnASocket) {
  auto door = DoorProcess::onSocketPair(spawn({"--telnet", "1", "0", "50"}));
  door->readFor(Ms{200});
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  door->readFor(Ms{50});
  const std::string out = door->output();
  EXPECT_EQ(end->code, 0) << printable(out);
  EXPECT_EQ(missingInOrder(
                out, {"channel:      the socket on standard input and output", "telnet:       yes",
                      "charset:      CP437, until the caller's "
                      "client names its terminal",
                      "idle limit:   300 seconds",
                      "screen rows:  the window the caller's client reports (NAWS), else where "
                      "the caller's cursor stops when asked (a position report), else 24 "
                      "(nothing told)",
                      kRuns}),
            "")
      << printable(out);
  EXPECT_EQ(out.find('\xff'), std::string::npos) << "negotiated telnet";
}

struct DryCase {
  const char* name;
  std::vector<std::string> args;  // after --explain
  int status;
  std::vector<std::string> shown;  // in order
  bool stdinNobody = false;        // stdin /dev/null, as a board's socket I/O leaves it
};

void PrintTo(const DryCase& c, std::ostream* os) { *os << c.name; }

class ExplainDropFiles : public Explain, public ::testing::WithParamInterface<DryCase> {};

// The output captured, as a sysop's script might run it; stdin a board's pipe, or /dev/null.
TEST_P(ExplainDropFiles, SaysWhatTheRunWouldDoOrTheLineItWouldRefuseWith) {
  const DryCase& c = GetParam();
  dir_.write("node3/DORINFO3.DEF", kMagickaDorinfo.text());
  dir_.write("wwiv/chain.txt", kWwivChainTxt.text());
  dir_.write("wwiv/callinfo.bbs", kSynchronetCallinfo.withEol("\n").text({}, 31));
  dir_.write("node1/door32.sys", kMysticDoor32.text({{2, std::to_string(kHandle)}}));
  // Synchronet's node 16 after a DORINFO door, with a DOOR32 door's file of three hours ago.
  std::filesystem::create_directory(dir_.path() / "node16");
  dir_.write("node16/DORINFO10.DEF", kSynchronetDorinfo.text());
  dir_.write("node16/EXITINFO.BBS", exitinfoBbs(903, "JANE CALLER", 38400, true, 240));
  const auto old = dir_.write("node16/DOOR32.SYS", kMysticDoor32.text({{1, "0"}, {11, "16"}}));
  std::filesystem::last_write_time(
      old, std::filesystem::file_time_type::clock::now() - std::chrono::hours(3));
  DoorSpawn s = spawn(c.args);
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
  if (!c.stdinNobody) s.fds[0] = readEnd.get();
  auto door = DoorProcess::start(std::move(s), UniqueFd());
  endsWithoutARun(*door, door->stdoutText(), c.status);
  EXPECT_EQ(missingInOrder(door->stdoutText(), c.shown), "") << door->stdoutText();
  EXPECT_EQ(door->stderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExplainDropFiles,
    ::testing::Values(
        DryCase{"DorinfoNode",
                {"-D", "node3/DORINFO3.DEF", "0", "300", "80"},
                0,
                {"drop file:    node3/DORINFO3.DEF (DORINFOx.DEF)",
                 "node:         3 (from the "
                 "file name",
                 "caller:       Jane Caller", "channel:      standard input and output",
                 "time limit:   45 minutes (the drop file)", kRuns}},
        DryCase{"DirectoryPicks",
                {"-D", "wwiv", "--time-limit", "5", "0", "300", "80"},
                0,
                {"wwiv/chain.txt (CHAIN.TXT)", "caller:       SYSOP",
                 "time limit:   5 minutes (--time-limit)",
                 "screen rows:  25 (the drop file's page length)", kRuns}},
        DryCase{"SynchronetNodeFolder",
                {"-D", "node16", "0", "300", "80"},
                0,
                {"found:        DORINFO10.DEF, 0 s old: chosen, the newest, with 1 other "
                 "written together; DORINFOx.DEF comes first of those",
                 "found:        EXITINFO.BBS, 0 s old", "found:        DOOR32.SYS, 3 h old",
                 "drop file:    node16/DORINFO10.DEF (DORINFOx.DEF)",
                 "node:         16 (from the file name DORINFO10.DEF, in hexadecimal as "
                 "Synchronet writes it beside an EXITINFO.BBS)",
                 "caller:       JANE CALLER", "time limit:   93 minutes (the drop file)", kRuns}},
        DryCase{"OlderFileNamedBesideAFreshOne",
                {"-D", "node16/DOOR32.SYS", "0", "300", "80"},
                0,
                {"found:        DOOR32.SYS, 3 h old: the one named", "node:         16 (from line 11)",
                 "warning:      gagspinner: drop file DOOR32.SYS is 3 h older than",
                 " beside it: the board may have written that one for this run", kRuns}},
        DryCase{"NodeOptionForAFileWithout",
                {"--node", "7", "-D", "wwiv/chain.txt", "0", "300", "80"},
                0,
                {"node:         7 (--node; the drop file has none: CHAIN.TXT has no node line)",
                 kRuns}},
        DryCase{"NodeOptionOverTheFiles",
                {"--node=2", "-D", "node3/DORINFO3.DEF", "0", "300", "80"},
                0,
                {"node:         2 (--node; the drop file says 3, from the file name DORINFO3.DEF)",
                 kRuns}},
        DryCase{"WwivCallinfoHasNoNode",
                {"-D", "wwiv/callinfo.bbs", "0", "300", "80"},
                0,
                {"node:         none: this file has no node line (WWIV writes 31 lines); --node N "
                 "gives it",
                 kRuns}},
        // Synchronet's Socket I/O with a format that cannot name the socket.
        DryCase{"StdioFormatWithNobodyOnStdin",
                {"-D", "node16/DORINFO10.DEF", "0", "300", "80"},
                2,
                {"node:         16", "It would refuse to run (exit status 2)",
                 "gagspinner: standard input is /dev/null or closed, and DORINFOx.DEF cannot name "
                 "a socket: the caller could only be on standard input and output, where nobody "
                 "is. Run the door with standard I/O (Synchronet: I/O method Standard), or give it "
                 "a DOOR32.SYS that names the caller's socket"},
                true},
        DryCase{"MissingDropFile",
                {"-D", "node9/door32.sys", "0", "300", "80"},
                2,
                {"It would refuse to run (exit status 2), telling the sysop:",
                 "gagspinner: drop file node9/door32.sys: cannot be read: No such file or "
                 "directory"}},
        DryCase{"SocketThatIsNone",
                {"-D", "node1/door32.sys", "0", "300", "80"},
                2,
                {"gagspinner: the drop file names socket 5, but descriptor 5 is not a connected "
                 "stream socket"}},
        DryCase{"BadOption",
                {"--idle-limit", "soon", "0", "300", "80"},
                2,
                {"gagspinner: --idle-limit needs a whole number of seconds, not 'soon'"}},
        DryCase{"UsageNotice",
                {"-D", "node3/DORINFO3.DEF", "0"},
                0,
                {"numbers:      fewer than three: the door would show its usage notice", kRuns}},
        DryCase{"MissingJokeFile",
                {"--dir", "nowhere", "0", "300", "80"},
                0,
                {"joke file:    nowhere/zrb-joke.txt: cannot be read (No such file or "
                 "directory)",
                 kRuns}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace gag::test

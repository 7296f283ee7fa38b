// --explain, the sysop's dry run, on the channels boards give the door: it says
// what the run would do and draws nothing, reads no key and writes no file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

#include "door_process.h"
#include "drop_file_text.h"
#include "loopback.h"
#include "temp_dir.h"
#include "text_checks.h"

namespace gag::test {
namespace {

// The tests start the door as a separate process through spawn(), which puts --explain and a log
// path ahead of the case's own arguments, then wait for its exit and look for expected pieces of
// the report in order. The fixture supplies a fresh directory with a three-joke file, and tests
// add drop files to it before the door starts. Three tests set up particular channels (a pipe, a
// pty beside a socket, a socket pair); a parameterized one walks through drop files, bad arguments
// and missing files.
constexpr int kHandle = 5;
const std::string kJokeFile = "_____\nOne.\n_____\nTwo.\n_____\nThree.\n";
// Looked for only to prove its absence: finding it in the output means the door began to draw.
const std::string kBanner = "Zorbin (TM)  Gag-spinner V1.0";
// The verdict stands last in the expected lists that hold it, so the ordered check also proves
// that the details come before it.
const std::string kRuns = "It would run (exit status 0).";

class Explain : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("zrb-joke.txt", kJokeFile);
    // Drop files go into these later. node9 and nowhere, which two cases name, must stay out of
    // this list, since those cases depend on the paths not existing.
    for (const char* sub : {"node1", "node3", "wwiv"}) {
      std::filesystem::create_directory(dir_.path() / sub);
    }
  }

  DoorSpawn spawn(std::vector<std::string> args) const {
    DoorSpawn s;
    // Relative paths in the arguments, such as node3/DORINFO3.DEF, and the joke file's bare name
    // resolve against this directory.
    s.workDir = dir_.path();
    // The log is requested on every start, so a missing log file afterwards shows that the dry run
    // held it back, not that nobody asked for one.
    s.args = {"--explain", "--log", log().string()};
    s.args.insert(s.args.end(), args.begin(), args.end());
    return s;
  }
  std::filesystem::path log() const { return dir_.path() / "door.log"; }

  // Waits for the end and checks what every dry run must leave undone.
  static void endsWithoutARun(DoorProcess& door, const std::string& shown, int status) {
    const auto end = door.waitExit();
    // A failed ASSERT returns from this helper only; the calling test carries on with its own
    // checks.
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
                      "columns:      one for each character sent (CP437)",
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
                                 "from:         127.0.0.1:",
                                 " (the caller's address, logged as from=)",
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
                      "columns:      as most terminals count them, each character's own; a "
                      "UTF-8 terminal is asked how it draws the joke's signs and emoji "
                      "sequences when it holds some",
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
  std::optional<std::string> jokeFile = std::nullopt;  // instead of kJokeFile
  bool stdinNobody = false;  // stdin /dev/null, as a board's socket I/O leaves it; else a pipe
};

void PrintTo(const DryCase& c, std::ostream* os) { *os << c.name; }

class ExplainDropFiles : public Explain, public ::testing::WithParamInterface<DryCase> {
 protected:
  void SetUp() override {
    Explain::SetUp();
    const DryCase& c = GetParam();
    if (c.jokeFile) dir_.write("zrb-joke.txt", *c.jokeFile);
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
  }

  // Started with stdin a board's pipe at its end (the caller hangs up at once), or /dev/null.
  std::unique_ptr<DoorProcess> start(DoorSpawn s) const {
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) return nullptr;
    UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
    if (!GetParam().stdinNobody) s.fds[0] = readEnd.get();
    return DoorProcess::start(std::move(s), UniqueFd());
  }

  // The dry run's text, with the output captured.
  std::string explained() {
    auto door = start(spawn(GetParam().args));
    endsWithoutARun(*door, door->stdoutText(), GetParam().status);
    EXPECT_EQ(door->stderrText(), "");
    return door->stdoutText();
  }
};

// With stdin /dev/null and the output captured, as a sysop's script might run it.
TEST_P(ExplainDropFiles, SaysWhatTheRunWouldDoOrTheLineItWouldRefuseWith) {
  const std::string out = explained();
  EXPECT_EQ(missingInOrder(out, GetParam().shown), "") << out;
}

// The value after "  label:" in the dry run's text; empty when there is no such line.
std::string explainedValue(const std::string& out, const std::string& label) {
  const std::size_t at = out.find("\n  " + label + ":");
  if (at == std::string::npos) return "";
  const std::size_t start = out.find_first_not_of(' ', at + label.size() + 4);
  return out.substr(start, out.find('\n', start) - start);
}

// The value of `field=` in a log line, a quoted one with its quotes; "" when it is absent.
std::string logField(const std::string& line, const std::string& field) {
  const std::size_t at = line.find(" " + field + "=");
  if (at == std::string::npos) return "";
  const std::size_t start = at + field.size() + 2;
  const std::size_t end =
      line[start] == '"' ? line.find('"', start + 1) + 1 : line.find_first_of(" \n", start);
  return line.substr(start, end - start);
}

// The log's name for where the rows came from, after the dry run's words for it.
std::string screenSourceIn(const std::string& why) {
  if (why == "(nothing told)") return "none";
  if (why == "(the drop file's page length)") return "dropfile";
  if (why == "(the terminal's window)") return "terminal";
  return "?" + why;
}

// The run itself, as the sysop's script would start it without --explain: its log line says
// what the dry run said of the node, the caller, the screen and the end.
TEST_P(ExplainDropFiles, TheRunDoesWhatItsDryRunSaid) {
  const std::string out = explained();
  std::vector<std::string> args = GetParam().args;
  DoorSpawn s = spawn(args);
  s.args.erase(s.args.begin());  // --explain
  auto door = start(std::move(s));
  ASSERT_TRUE(door->waitExit());
  const std::string line = slurp(log());
  ASSERT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;

  const std::string node = explainedValue(out, "node");
  const bool nodeOption = node.find("(--node") != std::string::npos;
  EXPECT_EQ(logField(line, "node"), node.empty() || node.starts_with("none")
                                        ? "-"
                                        : node.substr(0, node.find(' ')) +
                                              (nodeOption ? "/option" : ""))
      << out;
  const std::string caller = explainedValue(out, "caller");
  EXPECT_EQ(logField(line, "caller"),
            caller.empty() || caller == "(not named)" ? "-" : "\"" + caller + "\"")
      << out;
  if (GetParam().status != 0) {
    EXPECT_EQ(logField(line, "end"), "refused") << line;
    const std::string refusal = out.substr(out.rfind("\n  ") + 3);
    const std::string said = refusal.substr(refusal.find(": ") + 2);
    EXPECT_NE(line.find(said.substr(0, said.size() - 1)), std::string::npos)
        << "the dry run said: " << refusal << "the run logged: " << line;
    return;
  }
  EXPECT_NE(logField(line, "end"), "refused") << line;
  // Nothing answers on /dev/null: the rows are the last way the dry run names.
  const std::string rows = explainedValue(out, "screen rows");
  const std::string last = rows.substr(rows.rfind(", else ") == std::string::npos
                                           ? 0
                                           : rows.rfind(", else ") + 7);
  std::string screen = logField(line, "screen");
  screen = screen.substr(screen.find('x') + 1);  // the rows, and where they came from
  if (const std::size_t split = screen.find("/rows:"); split != std::string::npos) {
    screen = screen.substr(0, split + 1) + screen.substr(split + 6, screen.find(',') - split - 6);
  }
  EXPECT_EQ(screen,
            last.substr(0, last.find(' ')) + "/" + screenSourceIn(last.substr(last.find(' ') + 1)))
      << out << line;
  // Whatever the run told the sysop, the dry run warned of.
  std::string problems = logField(line, "problem");
  if (!problems.empty()) problems = problems.substr(1, problems.size() - 2);
  for (std::size_t at = 0; at < problems.size();) {
    const std::size_t end = std::min(problems.find("; ", at), problems.size());
    EXPECT_NE(out.find(problems.substr(at, end - at)), std::string::npos) << out << line;
    at = end + 2;
  }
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
        DryCase{"NodeOption",
                {"-D", "wwiv", "--node", "4", "0", "300", "80"},
                0,
                {"node:         4 (--node; the drop file has none: CHAIN.TXT has no node line)",
                 kRuns}},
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
                std::nullopt,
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
                 kRuns}},
        // The numbers as the door reads them, in 16 bits.
        DryCase{"CountPast16Bits",
                {"70000", "300", "80"},
                0,
                {"numbers:      JOKE_COUNT 4464 (typed 70000, read in 16 bits), LINE_DELAY 300 ms",
                 "warning:      gagspinner: JOKE_COUNT 4464 is more than the 3 jokes in "
                 "zrb-joke.txt: a draw of 4 to 4464 (4461 in 4464) shows no joke",
                 kRuns}},
        DryCase{"CountThatWrapsToZero",
                {"65536", "300", "80"},
                0,
                {"JOKE_COUNT 0 (typed 65536, read in 16 bits; count the jokes)", kRuns}},
        DryCase{"NegativeCountAndDelay",
                {"-1", "-300", "80"},
                0,
                {"JOKE_COUNT -1 (count the jokes), LINE_DELAY -300 ms (no pause), FRAME_DELAY 80 "
                 "ms",
                 kRuns}},
        DryCase{"CountAboveTheFiles",
                {"-D", "node3/DORINFO3.DEF", "5", "300", "80"},
                0,
                {"joke file:    zrb-joke.txt, 3 jokes",
                 "warning:      gagspinner: JOKE_COUNT 5 is more than the 3 jokes in "
                 "zrb-joke.txt: a draw of 4 to 5 (2 in 5) shows no joke; 0 counts them",
                 kRuns}},
        DryCase{"FileWithoutJokes",
                {"0", "300", "80"},
                0,
                {"joke file:    zrb-joke.txt, 0 jokes",
                 "warning:      gagspinner: zrb-joke.txt holds no joke (no line starts with '_')",
                 kRuns},
                ""},
        DryCase{"CodePageByItsName",
                {"--charset", "cp866", "--joke-charset", "koi8-r", "0", "300", "80"},
                0,
                {"charset:      CP866, as --charset says",
                 "joke file:    zrb-joke.txt, 3 jokes, read as koi8-r", kRuns}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace gag::test

// What the sysop learns from the real binary: one --log line per run however it
// ends, many nodes appending at once, and messages kept off the caller's screen
// (inetd's socket as stderr, a board's pty as stderr) yet not lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <set>
#include <sstream>
#include <thread>

#include "door_process.h"
#include "drop_file_text.h"

namespace gag::test {
namespace {

const std::string kJokeFile = "_____\n[The joke]\n";
// Where the animation plays when no joke line was drawn (the joke file is missing).
const std::string kFrameWithoutJoke = "\x1b[3;31H";
const std::string kMissing = "cannot read the joke file zrb-joke.txt: No such file or directory";

std::vector<std::string> logLines(const std::filesystem::path& log) {
  std::vector<std::string> lines;
  std::istringstream in(slurp(log));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A DOOR32.SYS for a stdio caller on `node`, named after the node.
std::string nodeDropFile(int node) {
  return door32(
      {{1, "0"}, {2, "0"}, {7, "Caller " + std::to_string(node)}, {11, std::to_string(node)}});
}

TEST(SysopLog, FiftyDoorsEndingAtOnceAppendFiftyWholeLines) {
  constexpr int kDoors = 50;
  const TempDir dir;
  dir.write("zrb-joke.txt", kJokeFile);
  const std::filesystem::path log = dir.path() / "door.log";
  std::atomic<int> animating{0};
  std::vector<std::optional<DoorExit>> ends(kDoors);
  runInParallel(kDoors, kDoors, [&](size_t i) {
    const int node = static_cast<int>(i) + 1;
    DoorSpawn s;
    s.workDir = dir.path();
    s.args = {
        "-D",    dir.write("node" + std::to_string(node) + ".sys", nodeDropFile(node)).string(),
        "--log", log.string(),
        "1",     "0",
        "20"};
    auto door = DoorProcess::onSocketPair(s);
    const bool animated = door->readUntil(kFrameAt);
    ++animating;
    // Every door waits for the others, so that all fifty end within a few milliseconds.
    const auto until = Clock::now() + kHangGuard;
    while (animating.load() < kDoors && Clock::now() < until) std::this_thread::yield();
    if (animated) door->send("\r");
    ends[i] = door->waitExit();
  });
  for (const auto& end : ends) {
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
  }
  const std::string text = slurp(log);
  ASSERT_TRUE(text.ends_with("\n"));
  const std::vector<std::string> lines = logLines(log);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kDoors)) << text;
  std::set<int> nodes;
  for (const std::string& line : lines) {
    const size_t at = line.find(" node=");
    ASSERT_NE(at, std::string::npos) << line;
    const int node = std::atoi(line.c_str() + at + 6);
    nodes.insert(node);
    EXPECT_EQ(line.substr(20), " node=" + std::to_string(node) + " caller=\"Caller " +
                                   std::to_string(node) + "\" joke=1/1 end=enter")
        << line;
  }
  EXPECT_EQ(nodes.size(), static_cast<size_t>(kDoors));
}

struct WayOut {
  const char* name;
  std::vector<std::string> args;  // before the three numbers (and --log)
  std::vector<std::string> numbers;
  enum { kEnter, kHangUp, kSignal, kWait } caller;
  bool jokeFile = true;
  std::string logged;  // the line's end (after "end=")
  int exitCode = 0;
};

TEST(SysopLog, OneLineForEveryWayOut) {
  const WayOut cases[] = {
      {"enter", {}, {"1", "0", "20"}, WayOut::kEnter, true, "enter"},
      {"hang-up", {}, {"1", "0", "20"}, WayOut::kHangUp, true, "hang-up"},
      {"signal", {}, {"1", "0", "20"}, WayOut::kSignal, true, "signal"},
      {"idle", {"--idle-limit", "1"}, {"1", "0", "20"}, WayOut::kWait, true, "idle"},
      {"time", {"--time-limit", "0"}, {"1", "0", "20"}, WayOut::kWait, true, "time"},
      {"usage", {}, {"1", "0"}, WayOut::kWait, true, "usage"},
      {"missing joke file",
       {},
       {"1", "0", "20"},
       WayOut::kEnter,
       false,
       "enter problem=\"" + kMissing + "\""},
      {"record failed",
       {"--record", "/nonexistent/dir/run.cast"},
       {"1", "0", "20"},
       WayOut::kWait,
       true,
       "refused problem=\"cannot record to /nonexistent/dir/run.cast: ",
       2},
      {"bad option",
       {"--colour"},
       {"1", "0", "20"},
       WayOut::kWait,
       true,
       "refused problem=\"unknown option '--colour' (see --help)\"",
       2},
  };
  for (const WayOut& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    if (c.jokeFile) dir.write("zrb-joke.txt", kJokeFile);
    const std::filesystem::path log = dir.path() / "door.log";
    DoorSpawn s;
    s.workDir = dir.path();
    s.args = {"--log", log.string()};
    s.args.insert(s.args.end(), c.args.begin(), c.args.end());
    s.args.insert(s.args.end(), c.numbers.begin(), c.numbers.end());
    auto door = DoorProcess::onSocketPair(s);
    if (c.caller != WayOut::kWait) {
      ASSERT_TRUE(door->readUntil(c.jokeFile ? kFrameAt : kFrameWithoutJoke));
    }
    if (c.caller == WayOut::kEnter) door->send("\r");
    if (c.caller == WayOut::kHangUp) door->closeCaller();
    if (c.caller == WayOut::kSignal) door->kill(SIGTERM);
    const auto end = door->waitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, c.exitCode);
    const std::vector<std::string> lines = logLines(log);
    ASSERT_EQ(lines.size(), 1u);
    const std::string joke =
        c.exitCode == 2 || c.logged == "usage" || c.logged == "time" ? "joke=-" : "joke=1/1";
    EXPECT_NE(lines[0].find(" node=- caller=- " + joke + " end=" + c.logged), std::string::npos)
        << lines[0];
  }
}

TEST(SysopLog, ALogThatCannotBeWrittenIsSaidAndTheRunStillEnds) {
  const TempDir dir;
  dir.write("zrb-joke.txt", kJokeFile);
  DoorSpawn s;
  s.workDir = dir.path();
  s.args = {"--log", (dir.path() / "no/such/dir/door.log").string(), "1", "0", "20"};
  auto door = DoorProcess::onSocketPair(s);
  ASSERT_TRUE(door->readUntil(kFrameAt));
  door->send("\r");
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(door->stderrText(), "gagspinner: cannot write the log " +
                                    (dir.path() / "no/such/dir/door.log").string() +
                                    ": No such file or directory\n");
}

// inetd hands the door one socket as descriptors 0, 1 and 2: whatever the door writes to
// standard error would reach an anonymous caller, server paths and all.
TEST(SysopMessages, InetdCallerIsSentNoMessageButTheLogHasIt) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool runs;  // the door draws and waits for Enter
    std::string problem;
  };
  const Case cases[] = {
      {"missing joke file", {"--telnet", "1", "0", "20"}, true, kMissing},
      {"bad option",
       {"--telnet", "--charset", "latin3", "1", "0", "20"},
       false,
       "--charset needs utf8 or a code page (cp437, cp850, cp866, koi8-r, iso-8859-2, ...), not "
       "'latin3'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    const std::filesystem::path log = dir.path() / "door.log";
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    UniqueFd caller(pair[0]), child(pair[1]);
    DoorSpawn s;
    s.workDir = dir.path();
    s.args = {"--log", log.string()};
    s.args.insert(s.args.end(), c.args.begin(), c.args.end());
    s.fds = {{0, child.get()}, {1, child.get()}, {2, child.get()}};
    auto door = DoorProcess::start(std::move(s), std::move(caller));
    child.reset();
    if (c.runs) {
      ASSERT_TRUE(door->readUntil(kFrameWithoutJoke)) << printable(lastBytes(door->output(), 300));
      door->send("\r");
    }
    const auto end = door->waitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, c.runs ? 0 : 2);
    EXPECT_EQ(door->output().find("gagspinner"), std::string::npos)
        << printable(lastBytes(door->output(), 300));
    EXPECT_EQ(door->output().find(c.problem), std::string::npos);
    EXPECT_NE(slurp(log).find("problem=\"" + c.problem + "\""), std::string::npos) << slurp(log);
  }
}

// A board that runs the door on the caller's pty with that pty as stderr too (ENiGMA½).
TEST(SysopMessages, BoardPtyAsStderrShowsTheCallerNoMessage) {
  const TempDir dir;
  const std::filesystem::path log = dir.path() / "door.log";
  DoorSpawn s;
  s.workDir = dir.path();
  s.args = {
      "-D", dir.write("door32.sys", door32Sys(2, -1)).string(), "--log", log.string(), "1", "0",
      "20"};
  auto door = DoorProcess::onPty(s);
  ASSERT_TRUE(door->readUntil(kFrameWithoutJoke));
  door->send("\r");
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  door->readFor(Ms{100});
  EXPECT_EQ(door->output().find("gagspinner"), std::string::npos)
      << printable(lastBytes(door->output(), 300));
  EXPECT_NE(slurp(log).find(kMissing), std::string::npos);
}

// Run by hand on a terminal, the door shows why once it has given the terminal back.
TEST(SysopMessages, LocalTerminalRunShowsTheMessageAfterTheTerminalIsRestored) {
  const TempDir dir;
  DoorSpawn s;
  s.workDir = dir.path();
  s.args = {"1", "0", "20"};
  auto door = DoorProcess::onPty(s);
  ASSERT_TRUE(door->readUntil(kFrameWithoutJoke));
  EXPECT_EQ(door->output().find("gagspinner"), std::string::npos) << "said while drawing";
  door->send("\r");
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  door->readFor(Ms{100});
  // After the last thing drawn, and with the terminal's own CR LF again: it came after the
  // terminal settings were restored.
  const std::string& out = door->output();
  const std::string message = "gagspinner: " + kMissing + "\r\n";
  ASSERT_TRUE(out.ends_with(message)) << printable(lastBytes(out, 200));
  EXPECT_GT(out.size() - message.size(), out.rfind("\x1b["));
  EXPECT_EQ(termiosDifference(door->initialTerminalSettings(), door->terminalSettings()), "");
}

}  // namespace
}  // namespace gag::test

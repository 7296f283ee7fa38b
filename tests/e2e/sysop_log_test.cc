// What the sysop learns from the real binary: one --log line per run however it
// ends, many nodes appending at once, and a log that cannot be written said and
// never waited for past the end of the run (where the messages go:
// sysop_messages_test.cc).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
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
  return kMysticDoor32.text(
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
                                   std::to_string(node) + "\" joke=1/1 end=enter screen=80x24/none")
        << line;
  }
  EXPECT_EQ(nodes.size(), static_cast<size_t>(kDoors));
  // The lines name callers and their addresses: not for every user of the machine to read.
  struct stat made {};
  ASSERT_EQ(stat(log.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777 & ~0640, 0u) << std::oct << (made.st_mode & 0777);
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
    // No joke shown, none named: a refused run, the usage notice, no time, no joke file.
    const bool none =
        c.exitCode == 2 || c.logged == "usage" || c.logged == "time" || !c.jokeFile;
    const std::string joke = none ? "joke=-" : "joke=1/1";
    EXPECT_NE(lines[0].find(" node=- caller=- " + joke + " end=" + c.logged), std::string::npos)
        << lines[0];
  }
}

// Synchronet with Socket I/O and a DORINFO door: standard input is /dev/null (or closed), and
// the format cannot name the socket. The run is refused with what to set, not drawn for nobody
// and logged as a hang-up.
TEST(SysopLog, AStdioFormatWithNobodyOnStandardInputIsRefused) {
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "stdin closed" : "stdin /dev/null");
    const TempDir dir;
    dir.write("zrb-joke.txt", kJokeFile);
    dir.write("DORINFO10.DEF", test::kSynchronetDorinfo.text());
    dir.write("EXITINFO.BBS", test::exitinfoBbs(903, "JANE CALLER", 38400, true, 240));
    const std::filesystem::path log = dir.path() / "door.log";
    DoorSpawn s;
    s.workDir = dir.path();
    s.args = {"--log", log.string(), "-D", dir.path().string(), "1", "0", "20"};
    if (closed) s.closed = {0};
    auto door = DoorProcess::start(std::move(s), UniqueFd());
    const auto end = door->waitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 2);
    EXPECT_EQ(door->stdoutText(), "") << "nothing drawn";
    const std::vector<std::string> lines = logLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" node=16 caller=\"JANE CALLER\" joke=- end=refused "
                            "problem=\"standard input is /dev/null or closed, and DORINFOx.DEF "
                            "cannot name a socket: "),
              std::string::npos)
        << lines[0];
  }
}

// A caller who hangs up on the board's pty while the door starts leaves a terminal that no longer
// answers as one: that is a hang-up, never the refusal for a board that left nobody on stdin.
TEST(SysopLog, AStdioFormatOnAPtyHungUpAtStartIsAHangUp) {
  const TempDir dir;
  dir.write("zrb-joke.txt", kJokeFile);
  dir.write("DORINFO10.DEF", test::kSynchronetDorinfo.text());
  dir.write("EXITINFO.BBS", test::exitinfoBbs(903, "JANE CALLER", 38400, true, 240));
  const std::filesystem::path log = dir.path() / "door.log";
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const UniqueFd slave(::open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_GE(slave.get(), 0);
  ::close(master);  // hung up: the slave now fails isatty
  ASSERT_EQ(isatty(slave.get()), 0);
  DoorSpawn s;
  s.workDir = dir.path();
  s.args = {"--log", log.string(), "-D", dir.path().string(), "1", "0", "20"};
  s.fds = {{0, slave.get()}};
  auto door = DoorProcess::start(std::move(s), UniqueFd());
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  const std::vector<std::string> lines = logLines(log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("end=refused"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(" end=hang-up"), std::string::npos) << lines[0];
}

// Under inetd the door runs as nobody, who may write no log anywhere the sysop looks: the
// message says which user the door runs as and how to give it a log.
TEST(SysopLog, ALogTheDoorsUserMayNotWriteSaysWhoAndWhatToDo) {
  const TempDir dir;
  dir.write("zrb-joke.txt", kJokeFile);
  const std::filesystem::path closed = dir.path() / "logs";
  std::filesystem::create_directory(closed);  // the test's own, 0755: nobody may not write
  DoorSpawn s;
  s.workDir = dir.path();
  s.runAsUser = s.runAsGroup = 65534;
  s.args = {"--log", (closed / "door.log").string(), "1", "0", "20"};
  if (const std::string why = cannotSpawn(s); !why.empty()) GTEST_SKIP() << why;
  auto door = DoorProcess::onSocketPair(s);
  ASSERT_TRUE(door->readUntil(kFrameAt)) << door->stderrText();
  door->send("\r");
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(missingInOrder(door->stderrText(),
                           {"gagspinner: cannot write the log " + (closed / "door.log").string() +
                                ": Permission denied; the door runs as user nobody",
                            "sudo install -d -o nobody " + (closed / "gagspinner").string()}),
            "")
      << door->stderrText();
}

// A log that cannot be opened at all (a FIFO without a reader among them) is said at once: there
// is nothing to wait for.
TEST(SysopLog, ALogThatCannotBeWrittenIsSaidAndTheRunStillEnds) {
  struct Case {
    const char* name;
    const char* log;
    std::string error;
  };
  const Case cases[] = {
      {"no such directory", "no/such/dir/door.log", "No such file or directory"},
      {"a directory", "logs", "Is a directory"},
      {"a FIFO nobody reads", "door.fifo", "No such device or address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    dir.write("zrb-joke.txt", kJokeFile);
    std::filesystem::create_directory(dir.path() / "logs");
    ASSERT_EQ(mkfifo((dir.path() / "door.fifo").c_str(), 0600), 0);
    const std::string log = (dir.path() / c.log).string();
    DoorSpawn s;
    s.workDir = dir.path();
    s.args = {"--log", log, "1", "0", "20"};
    auto door = DoorProcess::onSocketPair(s);
    ASSERT_TRUE(door->readUntil(kFrameAt));
    const auto entered = Clock::now();
    door->send("\r");
    const auto end = door->waitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
    EXPECT_LT(end->at - entered, Ms{1000 * kSlowdown});
    EXPECT_EQ(door->stderrText(), "gagspinner: cannot write the log " + log + ": " + c.error + "\n");
  }
}

// A FIFO as the log whose reader has fallen behind: the door waits for room within the end of
// run's budget, and no longer once a stop signal comes.
class SysopLogFifoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("zrb-joke.txt", kJokeFile);
    fifo_ = dir_.path() / "door.log";
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    reader_ = UniqueFd(checked(open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC), "open"));
    // Full to the last byte, by a writer of the test's own.
    UniqueFd filler(checked(open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC), "open"));
    const std::string block(4096, '#');
    while (write(filler.get(), block.data(), block.size()) > 0) {
    }
    while (write(filler.get(), block.data(), 1) > 0) {
    }
  }

  // The door at its animation, on a socketpair, logging into the FIFO.
  std::unique_ptr<DoorProcess> startDoor() const {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = {"--log", fifo_.string(), "1", "0", "20"};
    auto door = DoorProcess::onSocketPair(s);
    EXPECT_TRUE(door->readUntil(kFrameAt));
    return door;
  }

  // What the FIFO holds past the filler.
  std::string drain() const {
    std::string got;
    char bytes[4096];
    for (ssize_t n; (n = read(reader_.get(), bytes, sizeof bytes)) > 0;) got.append(bytes, n);
    got.erase(0, got.find_first_not_of('#'));
    return got.find_first_not_of('#') == std::string::npos ? std::string() : got;
  }

  TempDir dir_;
  std::filesystem::path fifo_;
  UniqueFd reader_;
};

TEST_F(SysopLogFifoTest, StopSignalEndsTheWaitForTheLogsReader) {
  auto door = startDoor();
  door->send("\r");
  // The door is past the caller's last writes and waiting to write its line.
  std::this_thread::sleep_for(Ms{300});
  ASSERT_FALSE(door->waitExit(Ms{0})) << "the door did not wait for the log's reader";
  const SignalledExit stopped = signalAndWait(*door, SIGTERM);
  ASSERT_TRUE(stopped.end);
  EXPECT_EQ(stopped.end->code, 0);
  EXPECT_EQ(stopped.end->signal, 0);
  // Left alone, the wait would go on to the end of the 2 s budget that began at the Enter.
  EXPECT_LT(stopped.took, Ms{1000 * kSlowdown});
  std::printf("[ figures  ] exit %lld ms after SIGTERM, the log's write blocked\n",
              static_cast<long long>(stopped.took.count()));
  EXPECT_EQ(door->stderrText(),
            "gagspinner: cannot write the log " + fifo_.string() + ": its reader stopped reading\n");
  EXPECT_EQ(drain(), "");
}

TEST_F(SysopLogFifoTest, AReaderWhoCatchesUpWithinTheBudgetGetsTheWholeLine) {
  auto door = startDoor();
  door->send("\r");
  std::this_thread::sleep_for(Ms{300});
  std::string line = drain();
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  line += drain();
  EXPECT_TRUE(line.ends_with(" node=- caller=- joke=1/1 end=enter screen=80x24/none\n")) << line;
  EXPECT_EQ(door->stderrText(), "");
}

TEST(SysopLog, AFullDiskIsSaidAndTheRunEndsAtOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const TempDir dir;
  dir.write("zrb-joke.txt", kJokeFile);
  const std::filesystem::path disk = dir.path() / "disk";
  std::filesystem::create_directory(disk);
  if (mount("none", disk.c_str(), "tmpfs", 0, "size=4k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    std::filesystem::path at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  {
    UniqueFd filler(checked(open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0600), "open"));
    const std::string block(1024, '#');
    while (write(filler.get(), block.data(), block.size()) > 0) {
    }
  }
  const std::filesystem::path log = disk / "door.log";
  DoorSpawn s;
  s.workDir = dir.path();
  s.args = {"--log", log.string(), "1", "0", "20"};
  auto door = DoorProcess::onSocketPair(s);
  ASSERT_TRUE(door->readUntil(kFrameAt));
  const auto entered = Clock::now();
  door->send("\r");
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_LT(end->at - entered, Ms{1000 * kSlowdown});
  EXPECT_EQ(door->stderrText(),
            "gagspinner: cannot write the log " + log.string() + ": No space left on device\n");
}

}  // namespace
}  // namespace gag::test

// The door's process from its first instruction to its exit, on the real binary: stop signals
// held or caught through the last write (a storm of them included), SIGPIPE and SIGXFSZ never
// fatal, a log line never left torn, and standard descriptors that were closed at the start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "door_process.h"
#include "text_checks.h"

namespace gag::test {
namespace {

const std::string kJokeFile = "_____\n[The joke]\n";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

// 10,000 SIGTERMs over 20 doors, sent from each door's first output through its exit: each
// run ends by the first, and the rest must find the door holding them, not killed by them
// between its host's end and its log line.
TEST(DoorProcessLife, ASigtermStormLeavesEveryDoorItsStatusAndItsLogLine) {
  constexpr std::size_t kDoors = 20;
  constexpr int kSignalsEach = 500;
  const TempDir dir;
  dir.write("zrb-joke.txt", kJokeFile);
  const std::filesystem::path log = dir.path() / "door.log";
  std::vector<std::optional<DoorExit>> ends(kDoors);
  runInParallel(kDoors, kDoors, [&](std::size_t i) {
    DoorSpawn s;
    s.workDir = dir.path();
    s.args = {"--log", log.string(), "1", "0", "20"};
    auto door = DoorProcess::onSocketPair(s);
    if (!door->readUntil(kPark)) return;
    for (int sent = 0; sent < kSignalsEach; ++sent) {
      door->kill(SIGTERM);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ends[i] = door->waitExit();
  });
  int killed = 0;
  for (const auto& end : ends) {
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
    killed += end->signal == SIGTERM ? 1 : 0;
  }
  EXPECT_EQ(killed, 0);
  const std::vector<std::string> logged = lines(slurp(log));
  EXPECT_EQ(logged.size(), kDoors);
  for (const std::string& line : logged) EXPECT_NE(line.find(" end=signal"), std::string::npos);
}

// A board that reads nothing of what the door says on stderr: the message about the refusal
// gets EPIPE, and the run still ends with 2 and its log line, WWIV's only trace of it.
TEST(DoorProcessLife, ARefusedRunWithNobodyReadingStderrIsStillLogged) {
  const TempDir dir;
  const std::filesystem::path log = dir.path() / "door.log";
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  UniqueFd readEnd(ends[0]);
  const UniqueFd writeEnd(ends[1]);
  readEnd.reset();  // nobody reads: every write is EPIPE
  DoorSpawn s;
  s.workDir = dir.path();
  s.args = {"--log", log.string(), "--colour", "1", "0", "20"};
  s.fds[2] = writeEnd.get();
  auto door = DoorProcess::onSocketPair(s);
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->signal, 0);
  EXPECT_EQ(end->code, 2);
  EXPECT_NE(slurp(log).find(" end=refused problem=\"unknown option '--colour' (see --help)\""),
            std::string::npos)
      << slurp(log);
}

// Under `ulimit -f`, the log's line runs past the limit: SIGXFSZ must not end the run (it once
// ended every such run silently, status 153), and the part that got in is taken back out, so
// the next run's line starts a line of its own.
TEST(DoorProcessLife, ALogLinePastTheFileSizeLimitIsTakenBackAndSaid) {
  const TempDir dir;
  dir.write("zrb-joke.txt", kJokeFile);
  const std::string earlier = std::string(99, 'x') + "\n";
  const std::filesystem::path log = dir.write("door.log", earlier);
  for (const bool limited : {true, false}) {
    SCOPED_TRACE(limited ? "120-byte limit" : "no limit");
    DoorSpawn s;
    s.workDir = dir.path();
    s.args = {"--log", log.string(), "1", "0", "20"};
    if (limited) s.limits = {{RLIMIT_FSIZE, 120}};
    auto door = DoorProcess::onSocketPair(s);
    ASSERT_TRUE(door->readUntil(kPark));
    door->send("\r");
    const auto end = door->waitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->signal, 0);
    EXPECT_EQ(end->code, 0);
    if (limited) {
      EXPECT_EQ(slurp(log), earlier);
      EXPECT_EQ(door->stderrText(), "gagspinner: cannot write the log " + log.string() +
                                        ": the line was cut short (disk full or file size "
                                        "limit) and taken back out\n");
    }
  }
  const std::vector<std::string> logged = lines(slurp(log));
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0], std::string(99, 'x'));
  EXPECT_TRUE(logged[1].starts_with("20")) << logged[1];  // the year: a line of its own
  EXPECT_NE(logged[1].find(" end=enter"), std::string::npos) << logged[1];
}

// Many nodes appending at once, with the take-back of a short line in the path of each: every
// line whole, none lost, none blanked.
TEST(DoorProcessLife, FiveHundredDoorsAtOnceLeaveFiveHundredWholeLines) {
  constexpr std::size_t kDoors = 500;
  const TempDir dir;
  const std::filesystem::path log = dir.path() / "door.log";
  std::vector<std::optional<DoorExit>> ends(kDoors);
  runInParallel(kDoors, 100, [&](std::size_t i) {
    DoorSpawn s;
    s.workDir = dir.path();
    s.args = {"--log", log.string(), std::to_string(i)};  // fewer than three numbers: usage
    ends[i] = DoorProcess::onSocketPair(s)->waitExit();
  });
  for (const auto& end : ends) {
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
  }
  const std::vector<std::string> logged = lines(slurp(log));
  if (doorEmulated()) {
    // Under qemu-user the harness forks a door again when the first fork seems hung before its
    // exec, and on a loaded machine the count has come out above (502, every line whole): there
    // the test holds that no line is lost or broken.
    EXPECT_GE(logged.size(), kDoors);
  } else {
    EXPECT_EQ(logged.size(), kDoors);
  }
  for (const std::string& line : logged) {
    EXPECT_TRUE(line.starts_with("20") && line.ends_with(" end=usage screen=80x24/none")) << line;
  }
}

// A recording refused because not even its header fits (a full disk, here a size limit of 0)
// once left an empty file; one that was there before is the sysop's and stays.
TEST(DoorProcessLife, ARecordingThatCannotStartLeavesNoEmptyFile) {
  const TempDir dir;
  dir.write("zrb-joke.txt", kJokeFile);
  dir.write("there.cast", "");
  for (const char* name : {"new.cast", "there.cast"}) {
    SCOPED_TRACE(name);
    DoorSpawn s;
    s.workDir = dir.path();
    s.args = {"--record", name, "1", "0", "5"};
    s.limits = {{RLIMIT_FSIZE, 0}};
    auto door = DoorProcess::onSocketPair(s);
    const auto end = door->waitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 2);
    EXPECT_EQ(door->stderrText(),
              std::string("gagspinner: cannot record to ") + name + ": File too large\n");
    EXPECT_EQ(std::filesystem::exists(dir.path() / name), std::string(name) == "there.cast");
  }
}

// Standard output closed by whoever started the door: the recording, the next file opened,
// once became descriptor 1 and got the caller's raw bytes among its events. The channel is
// /dev/null now, which nobody watches: the run ends as a hang-up.
TEST(DoorProcessLife, AClosedStdoutIsNobodyAndTheRecordingStaysWhole) {
  const TempDir dir;
  dir.write("zrb-joke.txt", kJokeFile);
  const std::filesystem::path log = dir.path() / "door.log";
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  const UniqueFd keys(ends[0]), typing(ends[1]);
  DoorSpawn s;
  s.workDir = dir.path();
  s.args = {"--log", log.string(), "--record", "run.cast", "1", "0", "5"};
  s.fds[0] = keys.get();
  s.closed = {1};
  auto door = DoorProcess::start(s, UniqueFd());
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_NE(slurp(log).find(" end=hang-up"), std::string::npos) << slurp(log);
  const std::vector<std::string> recorded = lines(slurp(dir.path() / "run.cast"));
  ASSERT_FALSE(recorded.empty());
  EXPECT_TRUE(recorded[0].starts_with("{\"version\": 2")) << recorded[0];
  for (std::size_t i = 1; i < recorded.size(); ++i) {
    EXPECT_TRUE(recorded[i].starts_with("[") && recorded[i].ends_with("]")) << recorded[i];
  }
}

// Standard input closed: the joke file, the next file opened, was read as the caller's keys
// (its CR LF an Enter). On /dev/null instead, the caller is one who hung up.
TEST(DoorProcessLife, AClosedStdinIsACallerWhoHungUp) {
  const TempDir dir;
  dir.write("zrb-joke.txt", "_____\r\n[The joke]\r\n");
  const std::filesystem::path log = dir.path() / "door.log";
  DoorSpawn s;
  s.workDir = dir.path();
  s.args = {"--log", log.string(), "1", "0", "5"};
  s.closed = {0};
  auto door = DoorProcess::start(s, UniqueFd());
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_NE(slurp(log).find(" end=hang-up"), std::string::npos) << slurp(log);
}

}  // namespace
}  // namespace gag::test

// Which joke a caller gets, on the real binary: runs started together draw
// apart, and with --seen a caller is not shown what they saw last.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>
#include <thread>

#include "door_process.h"
#include "drop_file_text.h"
#include "host/seen_file.h"
#include "seen_runs.h"

namespace gag::test {
namespace {

// The joke a run showed, from its output; 0 when none.
int shownJoke(const std::string& output) {
  const size_t at = output.find("[Joke ");
  return at == std::string::npos ? 0 : std::atoi(output.c_str() + at + 6);
}

TEST(FreshDraw, RunsStartedInTheSameSecondDrawApart) {
  constexpr int kDoors = 50;
  const TempDir dir;
  dir.write("zrb-joke.txt", numberedJokes(100));
  std::vector<int> shown(kDoors);
  std::vector<std::time_t> startedAt(kDoors);
  runInParallel(kDoors, kDoors, [&](size_t i) {
    DoorSpawn s;
    s.workDir = dir.path();
    s.args = {"100", "0", "20"};
    startedAt[i] = std::time(nullptr);
    auto door = DoorProcess::onSocketPair(s);
    if (door->readUntil(kFrameAt)) door->send("\r");
    door->waitExit();
    shown[i] = shownJoke(door->output());
  });
  const std::set<int> distinct(shown.begin(), shown.end());
  const std::set<std::time_t> seconds(startedAt.begin(), startedAt.end());
  std::printf("[ figures  ] %zu different jokes from %d runs started in %zu clock second(s)\n",
              distinct.size(), kDoors, seconds.size());
  EXPECT_FALSE(distinct.contains(0)) << "a run showed no joke";
  // Seeded by the second alone, runs started within one or two seconds draw one or two jokes.
  EXPECT_GE(distinct.size(), 20u);
}

class SeenTest : public SeenRunsTest {
 protected:
  // One run to its animation and Enter: the joke shown, and how the door ended.
  std::pair<int, std::optional<DoorExit>> runOnce(const DoorSpawn& spawn,
                                                  std::string* stderrText = nullptr) {
    auto door = DoorProcess::onSocketPair(spawn);
    if (door->readUntil(kFrameAt)) door->send("\r");
    auto end = door->waitExit();
    if (stderrText != nullptr) *stderrText = door->stderrText();
    return {shownJoke(door->output()), end};
  }

  SeenParse memory() const { return parseSeenFile(slurp(memory_)); }
};

TEST_F(SeenTest, ACallerRunningTheDoorFiveTimesSeesFiveJokes) {
  // Four callers at once, each five runs in a row: by chance alone, a caller would see a joke
  // twice seven times in ten.
  const std::vector<std::string> callers = {"Jane", "Bob", "Alice", "Zorro"};
  std::vector<std::vector<int>> shown(callers.size());
  runInParallel(callers.size(), 4, [&](size_t i) {
    for (int run = 0; run < 5; ++run) {
      std::string said;
      const auto [joke, end] = runOnce(spawnFor(callers[i], static_cast<int>(i) + 1), &said);
      EXPECT_TRUE(end && end->code == 0) << said;
      EXPECT_EQ(said, "");
      shown[i].push_back(joke);
    }
  });
  for (size_t i = 0; i < callers.size(); ++i) {
    const std::set<int> distinct(shown[i].begin(), shown[i].end());
    EXPECT_EQ(distinct.size(), 5u) << callers[i];
    EXPECT_FALSE(distinct.contains(0)) << callers[i];
  }
  EXPECT_EQ(memory().entries.size(), callers.size());
}

TEST_F(SeenTest, FiftyDoorsOnTenNodesWritingAtOnceLoseNoCaller) {
  constexpr int kDoors = 50;
  std::atomic<int> animating{0};
  std::vector<int> shown(kDoors);
  std::vector<std::string> said(kDoors);
  runInParallel(kDoors, kDoors, [&](size_t i) {
    auto door = DoorProcess::onSocketPair(
        spawnFor("Caller " + std::to_string(i), static_cast<int>(i) % 10 + 1));
    const bool animated = door->readUntil(kFrameAt);
    ++animating;
    // Every door waits for the others, so that all fifty write within a few milliseconds.
    const auto until = Clock::now() + kHangGuard;
    while (animating.load() < kDoors && Clock::now() < until) std::this_thread::yield();
    if (animated) door->send("\r");
    door->waitExit();
    shown[i] = shownJoke(door->output());
    said[i] = door->stderrText();
  });
  const SeenParse parse = memory();
  ASSERT_EQ(parse.damage, "");
  ASSERT_EQ(parse.entries.size(), static_cast<size_t>(kDoors));
  for (int i = 0; i < kDoors; ++i) {
    EXPECT_EQ(said[i], "") << i;
    const auto entry = std::find_if(parse.entries.begin(), parse.entries.end(), [&](auto& e) {
      return e.caller == "caller " + std::to_string(i);
    });
    ASSERT_NE(entry, parse.entries.end()) << "caller " << i << " lost";
    EXPECT_EQ(entry->jokes, std::vector<int>{shown[i]}) << i;
    EXPECT_EQ(entry->file.count, 10);
  }
}

// Another process holds the memory's lock: the door waits no longer than its end budget, and
// not at all once a stop signal came.
TEST_F(SeenTest, ALockHeldElsewhereCannotHoldTheDoor) {
  UniqueFd lockFile(checked(
      open((memory_.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600), "open"));
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(lockFile.get(), F_SETLK, &whole), 0);
  const std::string locked = "gagspinner: the joke memory " + memory_.string() +
                             " is locked by another run; this run is not remembered\n";
  {
    auto door = DoorProcess::onSocketPair(spawnFor("Jane", 1));
    ASSERT_TRUE(door->readUntil(kFrameAt));
    const SignalledExit stopped = signalAndWait(*door, SIGTERM);
    ASSERT_TRUE(stopped.end);
    EXPECT_EQ(stopped.end->code, 0);
    EXPECT_EQ(stopped.end->signal, 0);
    std::printf("[ figures  ] exit %lld ms after SIGTERM, the memory's lock held elsewhere\n",
                static_cast<long long>(stopped.took.count()));
    // The bound after a stop signal is 2 s; waiting for the lock would take all of it.
    EXPECT_LT(stopped.took, Ms{1000 * kSlowdown});
    EXPECT_EQ(door->stderrText(), locked);
  }
  {
    auto door = DoorProcess::onSocketPair(spawnFor("Jane", 1));
    ASSERT_TRUE(door->readUntil(kFrameAt));
    const auto entered = Clock::now();
    door->send("\r");
    const auto end = door->waitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
    EXPECT_LT(end->at - entered, Ms{3000 * kSlowdown}) << "past the 2 s end budget";
    EXPECT_EQ(door->stderrText(), locked);
  }
  EXPECT_FALSE(std::filesystem::exists(memory_));
}

TEST_F(SeenTest, ADamagedMemoryIsSetAsideWithOneMessageAndTheRunGoesOn) {
  struct Case {
    const char* name;
    std::string content;
    std::string damage;
  };
  const Case cases[] = {
      {"truncated", "gagspinner seen 1\n4:jane 00c0ffee12345678 40", "cut short"},
      {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe", 12), "not a joke memory file"},
      {"oversized", "gagspinner seen 1\n" + std::string(kMaxSeenFileBytes, '\n'),
       "larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("seen.txt", c.content);
    std::string said;
    const auto [joke, end] = runOnce(spawnFor("Jane", 1), &said);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
    EXPECT_NE(joke, 0);
    EXPECT_EQ(said, "gagspinner: the joke memory " + memory_.string() + " was damaged (" +
                        c.damage + "); set aside as " + memory_.string() +
                        ".bad, starting afresh\n");
    EXPECT_EQ(slurp(memory_.string() + ".bad"), c.content);
    const SeenParse parse = memory();
    ASSERT_EQ(parse.entries.size(), 1u) << parse.damage;
    EXPECT_EQ(parse.entries[0].jokes, std::vector<int>{joke});
  }
}

TEST_F(SeenTest, AOneDoorBoardRemembersOnlyForAnExplicitCaller) {
  DoorSpawn s;
  s.workDir = dir_.path();
  s.args = {"--seen", memory_.string(), "10", "0", "20"};
  runOnce(s);
  EXPECT_FALSE(std::filesystem::exists(memory_)) << "kept a memory for nobody";
  s.args.insert(s.args.begin(), {"--seen-caller", "Sysop", "--seen-keep", "9"});
  std::set<int> shown;
  for (int run = 0; run < 10; ++run) shown.insert(runOnce(s).first);
  EXPECT_EQ(shown.size(), 10u) << "nine remembered: ten runs show all ten";
  const SeenParse parse = memory();
  ASSERT_EQ(parse.entries.size(), 1u);
  EXPECT_EQ(parse.entries[0].caller, "sysop");
  EXPECT_EQ(parse.entries[0].jokes.size(), 9u);
}

}  // namespace
}  // namespace gag::test

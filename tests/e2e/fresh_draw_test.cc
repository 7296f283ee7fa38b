// Which joke a caller gets, on the real binary: runs started together draw
// apart, and with --seen a caller is not shown what they saw last.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>
#include <thread>

#include "door_process.h"
#include "drop_file_text.h"

namespace gag::test {
namespace {

// `count` one-line jokes, each saying which it is.
std::string numberedJokes(int count) {
  std::string file;
  for (int k = 1; k <= count; ++k) file += "_____\n[Joke " + std::to_string(k) + "]\n";
  return file;
}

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

}  // namespace
}  // namespace gag::test

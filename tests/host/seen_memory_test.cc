#include "host/seen_memory.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "fixed_clock.h"
#include "sysop_lines.h"
#include "temp_dir.h"

namespace gag {
namespace {

namespace fs = std::filesystem;
using test::FixedClock;

// The store's operations on the real file system, with a lock the test holds or not, and
// another run's write that can be made at the `changeAt`th look at the memory.
class TestStore : public SeenStore {
 public:
  class TestLock : public Lock {
   public:
    bool stillHeld() const override { return true; }
  };
  std::unique_ptr<Lock> tryLock(const std::string&, std::string*) override {
    ++lockTries;
    return held ? nullptr : std::make_unique<TestLock>();
  }
  std::string writeBeside(const std::string& memory, std::string_view bytes,
                          std::string*) override {
    const std::string path = memory + ".new." + std::to_string(++writes);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  bool replace(const std::string& from, const std::string& to, std::string*) override {
    std::error_code ec;
    fs::remove(to, ec);
    fs::rename(from, to);
    return true;
  }
  void discard(const std::string& path) override { fs::remove(path); }
  // Swaps as Linux's renameat2 does, after `beforeSwap` (another run's write landing in the
  // moment between the run's last look and its swap).
  Swap swap(const std::string& from, const std::string& to, std::string*) override {
    if (beforeSwap) std::exchange(beforeSwap, nullptr)();
    if (!fs::exists(to)) {
      fs::rename(from, to);
      return Swap::kPlacedNew;
    }
    fs::rename(to, to + ".swapping");
    fs::rename(from, to);
    fs::rename(to + ".swapping", from);
    return Swap::kSwapped;
  }
  std::string identify(const std::string& path) override {
    if (++looks == changeAt || changeAt == -1) {
      if (changeMeanwhile) changeMeanwhile();
    }
    return fs::exists(path) ? "file " + test::slurp(path) : "";
  }
  bool held = false;
  int lockTries = 0;
  int writes = 0;
  int looks = 0;
  int changeAt = 0;  // -1: at every look
  std::function<void()> changeMeanwhile;
  std::function<void()> beforeSwap;
};


class SeenMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file holds two jokes, while the tests pass counts of their own to recent(); here it
    // serves as the joke file whose changes are noticed.
    jokes_ = dir_.write("zrb-joke.txt", "_\none\n_\ntwo\n").string();
    memory_ = (dir_.path() / "seen.txt").string();
  }

  // One run of `caller`: what it was told to leave out of `count`, then `joke` remembered.
  std::vector<int> run(const std::string& caller, int count, int joke, int keep = 5) {
    // A new object for each run, as in a new process, so nothing is carried over in memory.
    SeenMemory seen(store_, memory_, caller, keep);
    std::vector<int> recent = seen.recent(jokes_, count);
    EndBudget budget(clock_, clock_.now + 2000);
    seen.remember(joke, budget, report_);
    return recent;
  }

  test::TempDir dir_;
  std::string jokes_, memory_;
  TestStore store_;
  FixedClock clock_;
  ListSink sink_;
  // Declared after sink_ because it is bound to it, and members are built in the order of
  // declaration.
  SysopReport report_{sink_, ""};
};

TEST_F(SeenMemoryTest, ACallerIsToldTheLastJokesShownFewerThanTheCount) {
  EXPECT_EQ(run("Jane", 10, 4), std::vector<int>{});
  EXPECT_EQ(run("JANE ", 10, 9), std::vector<int>{4}) << "the name is folded";
  EXPECT_EQ(run("jane", 10, 4), (std::vector<int>{4, 9}));
  EXPECT_EQ(run("jane", 10, 1), (std::vector<int>{9, 4})) << "a joke again moves to the end";
  for (int joke : {2, 3, 5}) run("jane", 10, joke);
  // By now 9, 4, 1, 2, 3 and 5 have been shown in that order. That is six, so the oldest, 9, is
  // dropped.
  EXPECT_EQ(run("jane", 10, 6), (std::vector<int>{4, 1, 2, 3, 5})) << "five kept";
  EXPECT_EQ(run("jane", 3, 1, 5), std::vector<int>{}) << "another count starts afresh";
  EXPECT_EQ(run("jane", 3, 2, 5), std::vector<int>{1});
  EXPECT_EQ(run("jane", 3, 3, 5), (std::vector<int>{1, 2})) << "never all of the count";
  // Jokes 1, 2 and 3 have all been shown, but with a count of 3 at most two may be left out, or
  // there would be none to draw. The latest two are 2 and 3.
  EXPECT_EQ(run("jane", 3, 1, 5), (std::vector<int>{2, 3}));
  EXPECT_EQ(run("bob", 3, 1), std::vector<int>{}) << "another caller";
  EXPECT_TRUE(sink_.lines.empty());
}

// --seen-keep is what the file keeps, not only what a run is told: a run that keeps more later
// finds no more than were kept.
TEST_F(SeenMemoryTest, KeepsAsManyJokesAsTheKeepCountAndNoMore) {
  for (int joke : {1, 2, 3}) run("ann", 10, joke, 2);
  EXPECT_EQ(run("ann", 10, 4, 5), (std::vector<int>{2, 3})) << "two kept";
  EXPECT_EQ(run("ann", 10, 5, 1), std::vector<int>{4}) << "a run is told no more than it keeps";
  EXPECT_EQ(run("ann", 10, 6, 5), std::vector<int>{5}) << "one kept";
}

TEST_F(SeenMemoryTest, AnEditedJokeFileStartsAfresh) {
  run("jane", 10, 4);
  EXPECT_EQ(run("jane", 10, 5), std::vector<int>{4});
  // Appending changes the joke file, so joke numbers remembered for the earlier contents no longer
  // apply.
  std::ofstream(jokes_, std::ios::app) << "_\nthree\n";
  EXPECT_EQ(run("jane", 10, 6), std::vector<int>{});
  // Just 6 comes back: the history from before the edit was replaced, not merely hidden for one
  // run.
  EXPECT_EQ(run("jane", 10, 7), std::vector<int>{6});
}

TEST_F(SeenMemoryTest, NoCallerOrNoFileKeepsNoMemory) {
  EXPECT_EQ(run("", 10, 4), std::vector<int>{});
  EXPECT_FALSE(fs::exists(memory_));
  SeenMemory none(store_, "", "jane", 5);
  EXPECT_TRUE(none.recent(jokes_, 10).empty());
  EXPECT_EQ(store_.lockTries, 0);
}

TEST_F(SeenMemoryTest, ADamagedFileIsSetAsideOnceAndTheRunIsRemembered) {
  // The entry breaks off inside its hash and has no line end.
  const std::string damaged = "gagspinner seen 1\n3:zed 00c0ffee";
  dir_.write("seen.txt", damaged);
  EXPECT_EQ(run("jane", 10, 4), std::vector<int>{}) << "nothing trusted before the draw";
  EXPECT_EQ(sink_.lines, std::vector<std::string>{"gagspinner: the joke memory " + memory_ +
                                                  " was damaged (cut short); set aside as " +
                                                  memory_ + ".bad, starting afresh\n"});
  EXPECT_EQ(test::slurp(memory_ + ".bad"), damaged);
  // The previous run left a sound file behind, so this one reads it and reports nothing more.
  EXPECT_EQ(run("jane", 10, 5), std::vector<int>{4});
  EXPECT_EQ(sink_.lines.size(), 1u);
}

TEST_F(SeenMemoryTest, ALockHeldElsewhereIsWaitedForTheBudgetThenTheRunIsNotRemembered) {
  run("jane", 10, 4);
  const std::string before = test::slurp(memory_);
  store_.held = true;
  // The first run took the lock too, so the count starts again from zero.
  store_.lockTries = 0;
  run("jane", 10, 5);
  EXPECT_EQ(clock_.now, 1000 + 2000) << "waited to the end of the budget";
  // Many tries show that the wait is made of short pauses with a new attempt after each, not one
  // long sleep.
  EXPECT_GT(store_.lockTries, 10);
  EXPECT_EQ(test::slurp(memory_), before);
  EXPECT_EQ(sink_.lines, std::vector<std::string>{"gagspinner: the joke memory " + memory_ +
                                                  " is locked by another run; this run is not "
                                                  "remembered\n"});

  // After a stop, one try and no wait.
  clock_.stopped = true;
  // A stop leaves a budget of 0 ms however far off its deadline is.
  store_.lockTries = 0;
  const int64_t at = clock_.now;
  run("jane", 10, 5);
  EXPECT_EQ(store_.lockTries, 1);
  EXPECT_EQ(clock_.now, at);
}

// A lock file removed under a run lets another run write at the same moment: whether that
// write lands while this run reads or before it replaces, the change is made again from the
// memory the other run left, and neither change is lost.
TEST_F(SeenMemoryTest, AMemoryReplacedWhileTheRunWritesLosesNoChange) {
  run("bob", 10, 7);
  const std::string bobOnly = test::slurp(memory_);
  run("zed", 10, 2);
  const std::string bobAndZed = test::slurp(memory_);
  // 2: while the run reads; 3: before its last look; 4: after it, before the swap, which
  // then hands back the other run's file.
  for (const int changeAt : {2, 3, 4}) {
    SCOPED_TRACE(changeAt);
    dir_.write("seen.txt", bobOnly);
    store_.looks = 0;
    store_.changeAt = changeAt <= 3 ? changeAt : 0;
    store_.changeMeanwhile = [&] { dir_.write("seen.txt", bobAndZed); };
    if (changeAt == 4) store_.beforeSwap = [&] { dir_.write("seen.txt", bobAndZed); };
    run("jane", 10, 4);
    const SeenParse parse = parseSeenFile(test::slurp(memory_));
    ASSERT_EQ(parse.damage, "");
    std::vector<std::string> callers;
    for (const SeenEntry& e : parse.entries) callers.push_back(e.caller);
    EXPECT_EQ(callers, (std::vector<std::string>{"bob", "zed", "jane"}));
    EXPECT_EQ(sink_.lines, std::vector<std::string>{});
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      EXPECT_EQ(entry.path().string().find(".new."), std::string::npos) << "left behind";
    }
  }
  // Replaced again and again: past the budget the sysop is told the run is not remembered.
  store_.changeAt = -1;
  int writes = 0;
  store_.changeMeanwhile = [&] { dir_.write("seen.txt", ++writes % 2 ? bobOnly : bobAndZed); };
  run("jane", 10, 5);
  EXPECT_EQ(sink_.lines, std::vector<std::string>{"gagspinner: the joke memory " + memory_ +
                                                  " was replaced by another run while this one "
                                                  "wrote (its lock file removed?); this run "
                                                  "may not be remembered\n"});
}

TEST_F(SeenMemoryTest, TheCallersSeenLongestAgoGoFirst) {
  std::vector<SeenEntry> full;
  for (size_t i = 0; i < kMaxSeenCallers; ++i) {
    // Every entry has the same time, 0, so the place in the file is what tells the callers apart.
    full.push_back({"caller " + std::to_string(i), {1, 2, 3, 10}, 0, {1}});
  }
  dir_.write("seen.txt", formatSeenFile(full));
  run("newcomer", 10, 4);
  const SeenParse parse = parseSeenFile(test::slurp(memory_));
  ASSERT_EQ(parse.damage, "");
  ASSERT_EQ(parse.entries.size(), kMaxSeenCallers);
  // The file was full, so adding the newcomer pushes out "caller 0" at the front and the total
  // stays at the limit.
  EXPECT_EQ(parse.entries.front().caller, "caller 1");
  EXPECT_EQ(parse.entries.back().caller, "newcomer");
}

}  // namespace
}  // namespace gag

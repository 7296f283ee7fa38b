// A joke file far bigger than any joke, as a sysop may leave one: a sparse 8 GiB file, which
// reads back as NUL bytes, the reader's slowest case (every piece of such a line is passed one
// by one). Whatever ends a run must end it while the door is still reading the file, within the
// bounds docs/RELIABILITY.md states; reading it through would take minutes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "door_process.h"

namespace gag::test {
namespace {

constexpr std::uintmax_t kFileBytes = std::uintmax_t{8} << 30;
// How long the door reads before the test ends the run: well into the count.
constexpr Ms kReadingFor{400};

struct BigFileCase {
  const char* name;
  enum { kSigterm, kHangUp, kIdleLimit } end;
  Ms bound;  // from the end's cause (the signal, the hang-up, the start) to the exit
};

// The stated bounds, with slack for a loaded machine (a second, two where the door's start
// counts too): a stop signal 2 s, a hang-up one of the door's pauses, the idle limit the limit
// and then the closing notice's 3 s.
const BigFileCase kCases[] = {
    {"SIGTERM", BigFileCase::kSigterm, Ms{3000 * kSlowdown}},
    {"hang-up", BigFileCase::kHangUp, Ms{2000 * kSlowdown}},
    {"idle limit of 1 s", BigFileCase::kIdleLimit, Ms{6000 * kSlowdown}},
};

TEST(DoorBigFileTest, EveryEndGetsThroughWhileTheFileIsRead) {
  const std::size_t count = std::size(kCases);
  std::vector<std::optional<DoorExit>> exits(count);
  std::vector<Clock::time_point> causes(count);
  std::vector<bool> stillReading(count);
  std::vector<std::vector<pid_t>> left(count);
  runInParallel(count, static_cast<unsigned>(count), [&](std::size_t i) {
    const BigFileCase& c = kCases[i];
    const TempDir dir;
    const std::filesystem::path joke = dir.path() / "zrb-joke.txt";
    std::ofstream(joke).close();
    std::filesystem::resize_file(joke, kFileBytes);  // a hole: nothing is written to disk
    DoorSpawn s;
    s.workDir = dir.path();
    if (c.end == BigFileCase::kIdleLimit) s.args = {"--idle-limit", "1"};
    for (const char* number : {"0", "0", "5"}) s.args.emplace_back(number);  // 0: count them
    auto door = DoorProcess::onSocketPair(s);
    causes[i] = door->startedAt();
    door->readFor(kReadingFor);
    stillReading[i] = !door->waitExit(Ms{0});
    if (c.end != BigFileCase::kIdleLimit) causes[i] = Clock::now();
    if (c.end == BigFileCase::kSigterm) door->kill(SIGTERM);
    if (c.end == BigFileCase::kHangUp) door->closeCaller();
    exits[i] = door->waitExit(c.bound + Ms{2000});
    left[i] = door->leftBehind();
  });
  for (std::size_t i = 0; i < count; ++i) {
    const BigFileCase& c = kCases[i];
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(stillReading[i]) << "ended before the test ended it";
    ASSERT_TRUE(exits[i]) << "still running " << (c.bound + Ms{2000}).count() << " ms later";
    const auto took = std::chrono::duration_cast<Ms>(exits[i]->at - causes[i]);
    EXPECT_LE(took, c.bound);
    if (c.end == BigFileCase::kIdleLimit) {
      EXPECT_GE(took, Ms{1000});
    }
    EXPECT_EQ(exits[i]->code, 0);
    EXPECT_EQ(exits[i]->signal, 0);
    EXPECT_TRUE(left[i].empty());
    std::printf("[ figures  ] 8 GiB of NULs, %s: ended %lld ms after %s\n", c.name,
                static_cast<long long>(took.count()),
                c.end == BigFileCase::kIdleLimit ? "the start" : "it");
  }
}

// The dry run counts the jokes as the run does, and lets a stop signal in as the run does.
TEST(DoorBigFileTest, TheDryRunsCountEndsAtAStopSignal) {
  const TempDir dir;
  const std::filesystem::path joke = dir.path() / "zrb-joke.txt";
  std::ofstream(joke).close();
  std::filesystem::resize_file(joke, kFileBytes);
  DoorSpawn s;
  s.workDir = dir.path();
  s.args = {"--explain", "0", "0", "5"};
  auto door = DoorProcess::start(s, UniqueFd());
  ASSERT_FALSE(door->waitExit(kReadingFor)) << "counted 8 GiB in " << kReadingFor.count() << " ms";
  const SignalledExit stopped = signalAndWait(*door, SIGTERM);
  ASSERT_TRUE(stopped.end);
  std::printf("[ figures  ] --explain counting 8 GiB of NULs: ended %lld ms after SIGTERM\n",
              static_cast<long long>(stopped.took.count()));
  EXPECT_LE(stopped.took, Ms{2000 * kSlowdown});
  EXPECT_EQ(stopped.end->signal, 0);
  EXPECT_NE(door->stdoutText().find("not counted to its end, a stop signal came first"),
            std::string::npos)
      << door->stdoutText();
}

}  // namespace
}  // namespace gag::test

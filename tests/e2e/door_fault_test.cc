// Faults on the caller's channel, played against the real binary: the caller
// hanging up at any moment of a run, stop signals in every phase, and a caller
// who stops reading.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "door_process.h"
#include "drop_file_text.h"
#include "vterm_screen.h"

namespace gag::test {
namespace {

constexpr int kLinePause = 30;
constexpr int kFramePause = 40;
// One joke of four lines: the header ends in two cursor parks, then each of the twelve fade
// steps and each animation frame ends in one more, so the count of parks seen tells how far
// the run has got.
const std::string kJokeFile = "heading\n_____\nOne\nTwo, too\nThree, and three\nFour.\n";
constexpr int kHeaderParks = 2;
constexpr int kFadeParks = 12;
constexpr int kFirstFramePark = kHeaderParks + kFadeParks + 1;
// The most that may pass between a hang-up and the last process gone: one frame pause, and a
// margin that a loaded two-core machine needs now and then. The worst case measured is printed.
constexpr Ms kHangUpBound{kFramePause + 200 * kSlowdown};

// Where a board leaves the caller's socket.
constexpr int kHandle = 5;

enum class Channel { kPty, kSocket };

std::string channelName(Channel c) { return c == Channel::kPty ? "Pty" : "Socket"; }
void PrintTo(Channel c, std::ostream* os) { *os << channelName(c); }

// A moment of a run: once `parks` parks have been read, `delayMs` later.
struct Moment {
  int parks;
  int delayMs;
};

// Spread over a run with the pauses above: 4 moments while the door starts and nothing is
// drawn yet, 4 in the first pause with the banner on screen, 16 in the fade, 26 in the
// animation (its first cycle, the wrap, and the second cycle).
// clang-format off
constexpr Moment kMoments[] = {
    {0, 0}, {0, 1}, {0, 3}, {0, 7},                                  // starting
    {kHeaderParks + 1, 0}, {kHeaderParks + 1, 8},                    // header
    {kHeaderParks + 1, 17}, {kHeaderParks + 1, 26},                  //
    {4, 0}, {4, 15}, {5, 5}, {6, 0}, {6, 25}, {7, 10}, {8, 0},       // fade
    {8, 20}, {9, 3}, {10, 0}, {10, 28}, {11, 12}, {12, 0}, {13, 7},  //
    {14, 0}, {14, 22},                                               //
    {15, 0}, {15, 30}, {16, 5}, {17, 0}, {18, 20}, {20, 0},          // animation
    {22, 35}, {25, 0}, {28, 12}, {31, 0}, {35, 25}, {40, 0},         //
    {45, 18}, {50, 0}, {55, 39}, {60, 0}, {66, 10}, {72, 0},         //
    {80, 30}, {88, 0}, {91, 20}, {92, 0}, {93, 1}, {96, 15},         // ...the wrap
    {100, 0}, {110, 25},                                             // ...second cycle
};
// clang-format on
static_assert(std::size(kMoments) == 50);

std::string phaseOf(const Moment& m) {
  if (m.parks <= kHeaderParks) return "starting";
  if (m.parks == kHeaderParks + 1) return "header";
  return m.parks < kFirstFramePark ? "fade" : "animation";
}

struct HangUpOutcome {
  bool reached = false;
  std::optional<DoorExit> end;
  Ms latency{0};
  std::vector<pid_t> left;
  std::string output;
};

class DoorFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("zrb-joke.txt", kJokeFile);
    dir_.write("door32.sys", door32For(0, 0));
    dir_.write("socket.sys", door32For(2, kHandle));
  }

  DoorSpawn spawn(std::vector<std::string> options, int linePause, int framePause) const {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = std::move(options);
    s.args.insert(s.args.end(), {"1", std::to_string(linePause), std::to_string(framePause)});
    return s;
  }

  TempDir dir_;
};

class DoorFaultHangUpTest : public DoorFaultTest, public ::testing::WithParamInterface<Channel> {
 protected:
  // Every other moment runs as a board's door: on a pty a board's cooked terminal, on a socket
  // the caller's connection named in DOOR32.SYS; the rest run locally or as under inetd.
  HangUpOutcome hangUpAt(const Moment& m, bool board) const {
    std::unique_ptr<DoorProcess> door;
    if (GetParam() == Channel::kPty) {
      door = DoorProcess::onPty(
          spawn(board ? std::vector<std::string>{"-D", "door32.sys"} : std::vector<std::string>{},
                kLinePause, kFramePause));
    } else if (board) {
      door = DoorProcess::withInheritedSocket(spawn({"-D", "socket.sys"}, kLinePause, kFramePause),
                                              kHandle);
    } else {
      door = DoorProcess::onSocketPair(spawn({}, kLinePause, kFramePause));
    }
    HangUpOutcome out;
    out.reached = m.parks == 0 || door->readUntil(kPark, kHangGuard, m.parks);
    if (m.delayMs > 0) std::this_thread::sleep_for(Ms{m.delayMs});
    const auto hungUp = Clock::now();
    door->closeCaller();
    out.end = door->waitExit();
    if (out.end) {
      out.latency = std::chrono::duration_cast<Ms>(out.end->at - hungUp);
      out.left = door->leftBehind();
    }
    out.output = door->output();
    return out;
  }
};

TEST_P(DoorFaultHangUpTest, EveryProcessGoesSoonAfterTheCallerHangsUpAtAnyMoment) {
  constexpr size_t kCount = std::size(kMoments);
  std::vector<HangUpOutcome> outcomes(kCount);
  // Side by side: most of each case is the door pausing.
  runInParallel(kCount, 16, [&](size_t i) { outcomes[i] = hangUpAt(kMoments[i], i % 2 == 1); });

  Ms worst{0};
  int bySighup = 0;
  for (size_t i = 0; i < kCount; ++i) {
    const Moment& m = kMoments[i];
    const HangUpOutcome& o = outcomes[i];
    SCOPED_TRACE("moment " + std::to_string(i) + " (" + phaseOf(m) + "): after park " +
                 std::to_string(m.parks) + " + " + std::to_string(m.delayMs) + " ms" +
                 (i % 2 == 1 ? ", board run" : ", local run"));
    ASSERT_TRUE(o.reached) << printable(o.output);
    ASSERT_TRUE(o.end) << "still running " << kHangGuard.count() << " ms after the hang-up";
    worst = std::max(worst, o.latency);
    EXPECT_LE(o.latency, kHangUpBound);
    EXPECT_EQ(o.left, std::vector<pid_t>{}) << "processes left behind";
    // A pty that hangs up before the door has set itself up kills it with SIGHUP's default
    // action, as it would any program; after that the door ends by itself.
    if (o.end->signal == SIGHUP && GetParam() == Channel::kPty && m.parks == 0) {
      ++bySighup;
    } else {
      EXPECT_EQ(o.end->code, 0) << "signal " << o.end->signal;
    }
  }
  std::printf(
      "[ figures  ] %s hang-ups: %zu moments, worst exit %lld ms after, %d of them by "
      "SIGHUP before set-up\n",
      channelName(GetParam()).c_str(), kCount, static_cast<long long>(worst.count()), bySighup);
  RecordProperty("worst_exit_ms", static_cast<int>(worst.count()));
}

INSTANTIATE_TEST_SUITE_P(Channels, DoorFaultHangUpTest,
                         ::testing::Values(Channel::kPty, Channel::kSocket),
                         [](const auto& p) { return channelName(p.param); });

struct SignalCase {
  int signal;
  const char* phase;
  int parks;  // sent once this many parks have been read
};

TEST_F(DoorFaultTest, StopSignalInEveryPhaseEndsALocalRunCleanly) {
  // Park 3 ends the first pause (the banner just drawn), park 7 is mid-fade, park 17 is the
  // second animation frame.
  std::vector<SignalCase> cases;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    cases.push_back({signal, "header", kHeaderParks + 1});
    cases.push_back({signal, "fade", kHeaderParks + 5});
    cases.push_back({signal, "animation", kFirstFramePark + 2});
  }
  struct Outcome {
    bool reached = false;
    std::optional<DoorExit> end;
    std::string restored;  // what differs from the settings before the run
    std::string output;
  };
  std::vector<Outcome> outcomes(cases.size());
  const termios before = unusualPtySettings();
  runInParallel(cases.size(), 12, [&](size_t i) {
    // Long enough pauses that the signal lands in the phase it is meant for.
    auto door = DoorProcess::onPty(spawn({}, 150, 100), &before);
    Outcome& o = outcomes[i];
    o.reached = door->readUntil(kPark, kHangGuard, cases[i].parks);
    door->kill(cases[i].signal);
    o.end = door->waitExit();
    o.restored = termiosDifference(door->initialTerminalSettings(), door->terminalSettings());
    o.output = door->output();
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(std::string(strsignal(cases[i].signal)) + " during the " + cases[i].phase);
    const Outcome& o = outcomes[i];
    ASSERT_TRUE(o.reached) << printable(o.output);
    ASSERT_TRUE(o.end) << "still running after the signal";
    EXPECT_EQ(o.end->code, 0);
    EXPECT_EQ(o.end->signal, 0);
    EXPECT_EQ(o.restored, "");
    // The shell gets the terminal back in plain colours, its prompt below the drawing; a
    // SIGHUP may come while the terminal is still there, so it gets the same.
    VtScreen screen;
    screen.feed(o.output);
    EXPECT_EQ(untidyEnd(screen), "") << printable(lastBytes(o.output, 60));
  }
  EXPECT_EQ(termiosDifference(before, unusualPtySettings()), "");  // the pattern itself is stable
}

// A caller whose connection is full: the test never reads. Small buffers fill at once.
struct StalledCase {
  const char* name;
  bool longJoke;  // a joke far longer than the buffers, else a short one and fast frames
  enum { kIdleLimit, kHangUp, kSignal } end;
};
void PrintTo(const StalledCase& c, std::ostream* os) { *os << c.name; }

class DoorFaultStalledTest : public DoorFaultTest,
                             public ::testing::WithParamInterface<StalledCase> {};

TEST_P(DoorFaultStalledTest, DoorBlockedOnAFullConnectionStillEnds) {
  const StalledCase& c = GetParam();
  std::string jokes = "_____\n";
  for (int i = 0; i < 400; ++i) jokes += std::string(70, static_cast<char>('a' + i % 26)) + "\n";
  dir_.write("zrb-joke.txt", c.longJoke ? jokes : kJokeFile);

  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  UniqueFd caller(ends[0]), doors(ends[1]);
  const int small = 4096;
  ASSERT_EQ(setsockopt(doors.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  ASSERT_EQ(setsockopt(caller.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
  DoorSpawn s = spawn({"--idle-limit", "1", "-D", "socket.sys"}, 0, c.longJoke ? kFramePause : 0);
  s.fds[kHandle] = doors.get();
  // The harness is not given the caller's end, so nothing reads it.
  auto door = DoorProcess::start(std::move(s), UniqueFd());
  doors.reset();

  // Full: nothing more arrives for a while though the door has more to send.
  int queued = -1;
  for (auto until = Clock::now() + kHangGuard; Clock::now() < until;) {
    const int before = unreadBytes(caller.get());
    std::this_thread::sleep_for(Ms{100});
    queued = unreadBytes(caller.get());
    if (queued > 0 && queued == before) break;
  }
  ASSERT_GT(queued, 0);
  ASSERT_FALSE(door->waitExit(Ms{0})) << "ended before the connection was full";

  const auto at = Clock::now();
  if (c.end == StalledCase::kHangUp) caller.reset();
  if (c.end == StalledCase::kSignal) door->kill(SIGTERM);
  const auto end = door->waitExit();
  ASSERT_TRUE(end) << "the door hung on a caller who does not read";
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(door->stderrText(), "");
  const Ms took = std::chrono::duration_cast<Ms>(end->at - at);
  const Ms sinceStart = std::chrono::duration_cast<Ms>(end->at - door->startedAt());
  std::printf(
      "[ figures  ] %s: %d bytes stuck, ended %lld ms after the fault, %lld ms after "
      "the start\n",
      c.name, queued, static_cast<long long>(took.count()),
      static_cast<long long>(sinceStart.count()));
  switch (c.end) {
    case StalledCase::kIdleLimit:
      // The limit, then at most the two seconds a last notice may wait to go out.
      EXPECT_GE(sinceStart, Ms{1000});
      EXPECT_LT(sinceStart, Ms{1000 + 2000 + 1000 * kSlowdown});
      break;
    case StalledCase::kHangUp:
      EXPECT_LT(took, kHangUpBound);
      break;
    case StalledCase::kSignal:
      EXPECT_LT(took, Ms{2000 + 1000 * kSlowdown});
      break;
  }
  EXPECT_EQ(door->leftBehind(), std::vector<pid_t>{});
}

INSTANTIATE_TEST_SUITE_P(
    Ends, DoorFaultStalledTest,
    ::testing::Values(StalledCase{"LongJokeIdleLimit", true, StalledCase::kIdleLimit},
                      StalledCase{"FastFramesIdleLimit", false, StalledCase::kIdleLimit},
                      StalledCase{"LongJokeHangUp", true, StalledCase::kHangUp},
                      StalledCase{"FastFramesHangUp", false, StalledCase::kHangUp},
                      StalledCase{"LongJokeSigterm", true, StalledCase::kSignal}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace gag::test

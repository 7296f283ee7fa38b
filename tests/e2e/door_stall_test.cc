// A caller who stops reading, on every channel the door takes and in the
// conditions that once left it blocked in a write for good: no /proc to
// reopen the caller's descriptor through, and a user who does not own the
// channel. Whatever the channel, the door must still end by the idle limit
// (then at most the two seconds it gives its last writes, beside the hold of a
// notice that went out) or within two seconds of a stop signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "door_process.h"
#include "drop_file_text.h"

namespace gag::test {
namespace {

// How long a last notice may wait for a caller who does not read, and the margin a loaded
// machine needs on top of any bound.
constexpr Ms kFinalFlush{2000};
// How long a notice that went out stays up: a pty's buffer may take it though nobody reads.
constexpr Ms kNoticeHold{3000};
constexpr Ms kMargin{1000};
constexpr int kIdleSeconds = 1;
constexpr int kNobody = 65534;

enum class Channel { kPipe, kPty, kSocket, kPtyInPipeOut };
enum class Condition { kAsIs, kWithoutProc, kAsNobody };
enum class End { kIdleLimit, kSigterm, kSighup };

struct StallCase {
  Channel channel;
  Condition condition;
  End end;
};

std::string caseName(const StallCase& c) {
  constexpr const char* kChannels[] = {"Pipe", "Pty", "Socket", "PtyInPipeOut"};
  constexpr const char* kConditions[] = {"", "WithoutProc", "AsNobody"};
  constexpr const char* kEnds[] = {"IdleLimit", "Sigterm", "Sighup"};
  return std::string(kChannels[static_cast<int>(c.channel)]) +
         kConditions[static_cast<int>(c.condition)] + kEnds[static_cast<int>(c.end)];
}
void PrintTo(const StallCase& c, std::ostream* os) { *os << caseName(c); }

// Waits until what is unread at `fd` stops growing: the door is blocked on a full channel.
int waitUntilFull(int fd) {
  int queued = -1;
  for (auto until = Clock::now() + kHangGuard; Clock::now() < until;) {
    const int before = unreadBytes(fd);
    std::this_thread::sleep_for(Ms{150});
    queued = unreadBytes(fd);
    if (queued > 0 && queued == before) break;
  }
  return queued;
}

class DoorStallTest : public ::testing::TestWithParam<StallCase> {
 protected:
  void SetUp() override {
    // Readable for another user: the directory, the joke file, the drop file.
    std::string jokes = "_____\n";
    for (int i = 0; i < 400; ++i) jokes += std::string(70, static_cast<char>('a' + i % 26)) + "\n";
    dir_.write("zrb-joke.txt", jokes);
    dir_.write("door32.sys", door32For(0, -1));
    std::filesystem::permissions(
        dir_.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                         std::filesystem::perms::others_exec);
  }

  TempDir dir_;
};

TEST_P(DoorStallTest, StalledCallerEndsByTheLimitOrASignal) {
  const StallCase& c = GetParam();
  DoorSpawn s;
  s.workDir = dir_.path();
  s.args = {"--idle-limit", std::to_string(kIdleSeconds), "-D", "door32.sys", "1", "0", "0"};
  s.stderrApart = true;
  s.withoutProc = c.condition == Condition::kWithoutProc;
  if (c.condition == Condition::kAsNobody) s.runAsUser = s.runAsGroup = kNobody;
  if (s.withoutProc && GAG_SANITIZED) {
    GTEST_SKIP() << "the sanitizers' run-time reads /proc/self/maps before main";
  }
  if (const std::string why = cannotSpawn(s); !why.empty()) GTEST_SKIP() << why;

  // The test's ends: the caller's input it never writes to, the output it never reads.
  int ends[2];
  UniqueFd inRead, inWrite, outRead, outWrite;
  if (c.channel == Channel::kPipe || c.channel == Channel::kPtyInPipeOut) {
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    outRead = UniqueFd(ends[0]);
    outWrite = UniqueFd(ends[1]);
    ASSERT_GT(fcntl(outWrite.get(), F_SETPIPE_SZ, 4096), 0);
    s.fds[1] = outWrite.get();
  }
  std::unique_ptr<DoorProcess> door;
  int full = -1;
  switch (c.channel) {
    case Channel::kPipe:
      ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
      inRead = UniqueFd(ends[0]);
      inWrite = UniqueFd(ends[1]);
      s.fds[0] = inRead.get();
      door = DoorProcess::start(s, UniqueFd());
      full = outRead.get();
      break;
    case Channel::kPtyInPipeOut:
      door = DoorProcess::onPty(s);
      full = outRead.get();
      break;
    case Channel::kPty:
      door = DoorProcess::onPty(s);
      full = door->callerFd();
      break;
    case Channel::kSocket: {
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
      UniqueFd caller(ends[0]), doors(ends[1]);
      const int small = 4096;
      ASSERT_EQ(setsockopt(doors.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
      ASSERT_EQ(setsockopt(caller.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
      s.fds[0] = s.fds[1] = doors.get();
      door = DoorProcess::start(s, std::move(caller));
      full = door->callerFd();
      break;
    }
  }
  outWrite.reset();
  inRead.reset();
  door->stallCaller();

  const int queued = waitUntilFull(full);
  ASSERT_GT(queued, 0) << door->stderrText();
  ASSERT_FALSE(door->waitExit(Ms{0})) << "ended before the channel was full";
  const auto at = Clock::now();
  if (c.end == End::kSigterm) door->kill(SIGTERM);
  if (c.end == End::kSighup) door->kill(SIGHUP);
  const auto end =
      door->waitExit(Ms{kIdleSeconds * 1000} + kNoticeHold + kFinalFlush + kMargin * 3);
  ASSERT_TRUE(end) << "the door is blocked on a caller who does not read";
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(door->stderrText(), "");
  const Ms took = std::chrono::duration_cast<Ms>(end->at - at);
  const Ms sinceStart = std::chrono::duration_cast<Ms>(end->at - door->startedAt());
  std::printf(
      "[ figures  ] %s: %d bytes stuck, ended %lld ms after the fault, %lld ms after the "
      "start\n",
      caseName(c).c_str(), queued, static_cast<long long>(took.count()),
      static_cast<long long>(sinceStart.count()));
  if (c.end == End::kIdleLimit) {
    EXPECT_GE(sinceStart, Ms{kIdleSeconds * 1000});
    EXPECT_LT(sinceStart, Ms{kIdleSeconds * 1000} + kNoticeHold + kFinalFlush + kMargin);
  } else {
    EXPECT_LT(took, kFinalFlush + kMargin);
  }
  if (door->slaveFd() >= 0) {
    EXPECT_EQ(termiosDifference(door->initialTerminalSettings(), door->terminalSettings()), "");
  }
  EXPECT_EQ(door->leftBehind(), std::vector<pid_t>{});
}

std::vector<StallCase> stallCases() {
  std::vector<StallCase> cases;
  for (Channel channel :
       {Channel::kPipe, Channel::kPty, Channel::kSocket, Channel::kPtyInPipeOut}) {
    for (Condition condition : {Condition::kAsIs, Condition::kWithoutProc, Condition::kAsNobody}) {
      for (End end : {End::kIdleLimit, End::kSigterm}) cases.push_back({channel, condition, end});
    }
    cases.push_back({channel, Condition::kAsNobody, End::kSighup});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Channels, DoorStallTest, ::testing::ValuesIn(stallCases()),
                         [](const auto& p) { return caseName(p.param); });

}  // namespace
}  // namespace gag::test

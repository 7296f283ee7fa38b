#include "host/posix/caller_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "host/posix/monotonic_clock.h"
#include "host/posix/stop_signals.h"
#include "temp_dir.h"
#include "test_support.h"

namespace gag {
namespace {

// A blocking pipe, as a board hands one over, filled until only `room` bytes are left: a
// write that reports room (POLLOUT) and still blocks, since it is larger than the room. Each
// case runs through a description of the door's own and through the board's descriptor alone
// (as without /proc, or as a user who may not open the pipe).
class CallerChannelTest : public ::testing::TestWithParam<OwnDescription> {
 protected:
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    readEnd_ = test::UniqueFd(ends[0]);
    writeEnd_ = test::UniqueFd(ends[1]);
    ASSERT_EQ(fcntl(writeEnd_.get(), F_SETPIPE_SZ, 2 * 4096), 2 * 4096);
    // One page of two taken: poll reports room, yet a write of more than a page blocks.
    ASSERT_EQ(write(writeEnd_.get(), std::string(4096, 'x').data(), 4096), 4096);
    installStopSignals();
  }
  void TearDown() override {
    // Whatever the channel did, the board's descriptor keeps its own flags.
    EXPECT_EQ(fcntl(writeEnd_.get(), F_GETFL) & O_NONBLOCK, 0);
    uninstallStopSignals();
  }

  CallerChannel channel() const {
    return CallerChannel(readEnd_.get(), writeEnd_.get(), false, GetParam());
  }

  test::UniqueFd readEnd_, writeEnd_;
};

INSTANTIATE_TEST_SUITE_P(Descriptions, CallerChannelTest,
                         ::testing::Values(OwnDescription::kWhenPossible, OwnDescription::kNever),
                         [](const auto& param) {
                           return param.param == OwnDescription::kNever ? "BoardsOwn" : "OwnToo";
                         });

TEST_P(CallerChannelTest, OnlyAPipeOrTerminalIsOpenedAgain) {
  EXPECT_EQ(channel().writesWithoutBlocking(), GetParam() == OwnDescription::kWhenPossible);
  // A file's second description would write from its start, over what is there.
  test::TempDir dir;
  const test::UniqueFd file(
      open((dir.path() / "out").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  ASSERT_GE(file.get(), 0);
  EXPECT_FALSE(
      CallerChannel(readEnd_.get(), file.get(), false, GetParam()).writesWithoutBlocking());
}

TEST_P(CallerChannelTest, WriteLargerThanTheRoomEndsAtTheDeadline) {
  const CallerChannel channel = this->channel();
  const std::string bytes(64 * 1024, 'y');
  const int64_t start = monotonicMs();
  const ChannelWrite sent = channel.write(bytes, start + 300);
  const int64_t took = monotonicMs() - start;
  EXPECT_EQ(sent.end, ChannelEnd::kDeadline);
  EXPECT_EQ(sent.written, 4096u) << "what the room took, and no more";
  EXPECT_GE(took, 300);
  EXPECT_LT(took, 300 + 2 * kBlockingSliceMs + 200);
}

TEST_P(CallerChannelTest, StopSignalEndsABlockedWrite) {
  const CallerChannel channel = this->channel();
  // Another process sends it, so that it lands while this one is inside the write.
  const pid_t parent = getpid();
  const pid_t sender = fork();
  ASSERT_GE(sender, 0);
  if (sender == 0) {
    usleep(200 * 1000);
    kill(parent, SIGTERM);
    _exit(0);
  }
  const int64_t start = monotonicMs();
  const ChannelWrite sent = channel.write(std::string(64 * 1024, 'y'), start + 10000);
  const int64_t took = monotonicMs() - start;
  waitpid(sender, nullptr, 0);
  EXPECT_EQ(sent.end, ChannelEnd::kStopSignal);
  EXPECT_EQ(caughtStopSignal(), SIGTERM);
  EXPECT_GE(took, 150);
  EXPECT_LT(took, 200 + 2 * kBlockingSliceMs + 300);
}

TEST_P(CallerChannelTest, ReaderGoneIsTheCallerGone) {
  const CallerChannel channel = this->channel();
  readEnd_.reset();
  const ChannelWrite sent = channel.write("after the hang-up", monotonicMs() + 10000);
  EXPECT_EQ(sent.end, ChannelEnd::kGone);
}

// The door reopens a caller's pty or /dev/null by its name in /dev, not through /proc: each
// name must be the very file, and anything else has none.
TEST(DeviceNameTest, NamesAPseudoTerminalAndNullOnly) {
  int master = -1, slave = -1;
  char slaveName[64] = {};
  ASSERT_EQ(openpty(&master, &slave, slaveName, nullptr, nullptr), 0);
  const test::UniqueFd masterFd(master), slaveFd(slave);
  const test::UniqueFd null(open("/dev/null", O_WRONLY | O_CLOEXEC));
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  const test::UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
  const test::UniqueFd zero(open("/dev/zero", O_RDONLY | O_CLOEXEC));
  const struct {
    const char* what;
    int fd;
    std::string name;
  } cases[] = {
      {"pty slave", slaveFd.get(), slaveName},
      {"/dev/null", null.get(), "/dev/null"},
      {"pipe", writeEnd.get(), ""},
      {"/dev/zero", zero.get(), ""},
      {"pty master", masterFd.get(), ""},
  };
  for (const auto& c : cases) {
    struct stat st {};
    ASSERT_EQ(fstat(c.fd, &st), 0) << c.what;
    EXPECT_EQ(deviceName(st), c.name) << c.what;
  }
}

}  // namespace
}  // namespace gag

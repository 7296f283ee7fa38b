// Ways a run dies that no code of the door's returns from, and limits that
// cut its recording short: each must leave the terminal as it was, say why in
// one line where the sysop reads it, and keep the recording a valid file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "door_process.h"
#include "drop_file_text.h"
#include "vterm_screen.h"

namespace gag::test {
namespace {

namespace fs = std::filesystem;

const std::string kPark = "\x1b[2;1H";
const std::string kPlainColours = "\x1b[0m\r\n";
// Into the animation: the header's two parks, twelve fade steps, a few frames.
constexpr int kAnimating = 20;

class DoorDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.write("zrb-joke.txt", "heading\n_____\nOne\nTwo, too\n"); }

  DoorSpawn spawn(std::vector<std::string> options) const {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = std::move(options);
    s.args.insert(s.args.end(), {"1", "0", "20"});
    s.stderrApart = true;
    return s;
  }

  TempDir dir_;
};

struct FatalCase {
  int signal;
  const char* says;
};

TEST_F(DoorDeathTest, FatalSignalPutsTheTerminalBackAndEndsByThatSignal) {
  const std::vector<FatalCase> cases = {
      {SIGSEGV, "gagspinner: ended by SIGSEGV (a fault in the door)\n"},
      {SIGBUS, "gagspinner: ended by SIGBUS (a fault in the door, or a file cut short under it)\n"},
      {SIGABRT, "gagspinner: ended by SIGABRT\n"},
      {SIGFPE, "gagspinner: ended by SIGFPE (a fault in the door)\n"},
      {SIGILL, "gagspinner: ended by SIGILL (a fault in the door)\n"},
      // Not faults, but each ends a process by default: sent by someone, or for a limit.
      {SIGUSR1, "gagspinner: ended by SIGUSR1\n"},
      {SIGUSR2, "gagspinner: ended by SIGUSR2\n"},
      {SIGXCPU, "gagspinner: ended by SIGXCPU (the CPU time limit)\n"},
      {SIGPROF, "gagspinner: ended by SIGPROF\n"},
      {SIGRTMIN + 4, "gagspinner: ended by a real-time signal\n"},
  };
  const termios before = unusualPtySettings();
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    auto door = DoorProcess::onPty(spawn({}), &before);
    ASSERT_TRUE(door->readUntil(kPark, kHangGuard, kAnimating)) << printable(door->output());
    door->kill(c.signal);
    const auto end = door->waitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->signal, c.signal);
    EXPECT_EQ(termiosDifference(door->initialTerminalSettings(), door->terminalSettings()), "");
    EXPECT_TRUE(door->output().ends_with(kPlainColours))
        << printable(lastBytes(door->output(), 30));
    // A sanitized door's own handlers may speak first.
    if (!GAG_SANITIZED) {
      EXPECT_EQ(door->stderrText(), c.says);
    }
    EXPECT_EQ(door->leftBehind(), std::vector<pid_t>{});
  }
}

// What the door's parent set to be ignored stays ignored, a real-time signal too; one it left to
// its default action ends the door as above.
TEST_F(DoorDeathTest, SignalsTheParentIgnoredStayIgnored) {
  DoorSpawn s = spawn({});
  s.ignored = {SIGUSR1, SIGPROF, SIGRTMIN + 2};
  auto door = DoorProcess::onPty(s);
  ASSERT_TRUE(door->readUntil(kPark, kHangGuard, kAnimating)) << printable(door->output());
  for (const int signal : s.ignored) door->kill(signal);
  ASSERT_TRUE(door->readUntil(kPark, kHangGuard, kAnimating + 5)) << printable(door->output());
  door->kill(SIGUSR2);
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->signal, SIGUSR2);
  if (!GAG_SANITIZED) {
    EXPECT_EQ(door->stderrText(), "gagspinner: ended by SIGUSR2\n");
  }
}

// A board's pty handed over as standard error too: the caller's screen is no place for the line.
TEST_F(DoorDeathTest, FatalSignalSaysNothingOnTheCallersScreen) {
  DoorSpawn s = spawn({"-D", dir_.write("door32.sys", door32For(0, -1)).string()});
  s.stderrApart = false;
  auto door = DoorProcess::onPty(s);
  ASSERT_TRUE(door->readUntil(kPark, kHangGuard, kAnimating)) << printable(door->output());
  door->kill(SIGSEGV);
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->signal, SIGSEGV);
  EXPECT_TRUE(door->output().ends_with(kPlainColours)) << printable(lastBytes(door->output(), 60));
  EXPECT_EQ(countOf(door->output(), "gagspinner"), 0) << printable(lastBytes(door->output(), 60));
}

// Address-space limits around what the door needs (the exact figure moves with the build): a
// limit that is enough runs the door to Enter; one that is not must still put the terminal back
// and say why, whether the allocation fails in the door's code or in the run-time's.
TEST_F(DoorDeathTest, OutOfMemoryPutsTheTerminalBackAndSaysSo) {
  if (GAG_SANITIZED) GTEST_SKIP() << "the sanitizers' shadow memory needs terabytes of addresses";
  if (doorEmulated()) GTEST_SKIP() << "an address-space limit binds the emulator, not the door";
  constexpr long kLowestKb = 3000, kStepKb = 20, kCount = 81;
  struct Outcome {
    std::optional<DoorExit> end;
    std::string errors, restored;
  };
  std::vector<Outcome> outcomes(kCount);
  const termios before = unusualPtySettings();
  runInParallel(kCount, 12, [&](size_t i) {
    DoorSpawn s = spawn({});
    s.limits = {{RLIMIT_AS, (kLowestKb + static_cast<long>(i) * kStepKb) * 1024}};
    auto door = DoorProcess::onPty(s, &before);
    if (door->readUntil(kPark, Ms{3000}, kAnimating)) door->send("\r");
    outcomes[i].end = door->waitExit();
    outcomes[i].errors = door->stderrText();
    outcomes[i].restored =
        termiosDifference(door->initialTerminalSettings(), door->terminalSettings());
  });
  int outOfMemory = 0, ran = 0;
  for (long i = 0; i < kCount; ++i) {
    const Outcome& o = outcomes[static_cast<size_t>(i)];
    SCOPED_TRACE(std::to_string(kLowestKb + i * kStepKb) + " KiB: " + o.errors);
    ASSERT_TRUE(o.end);
    EXPECT_EQ(o.restored, "");
    if (o.end->code == 127) continue;  // the loader gave up before any code of the door ran
    if (o.end->code == 0) {
      ++ran;
      EXPECT_EQ(o.errors, "");
    } else if (o.end->code == 1) {
      ++outOfMemory;
      EXPECT_EQ(o.errors, "gagspinner: out of memory\n");
    } else {
      // The run-time could not allocate the exception itself: std::terminate, then SIGABRT.
      EXPECT_EQ(o.end->signal, SIGABRT);
      EXPECT_TRUE(o.errors.starts_with("gagspinner: internal error: ")) << o.errors;
      EXPECT_EQ(countOf(o.errors, "\n"), 1);
    }
  }
  EXPECT_GT(outOfMemory, 0);
  EXPECT_GT(ran, 0);
  std::printf("[ figures  ] address-space limits %ld-%ld KiB: %d ran, %d out of memory\n",
              kLowestKb, kLowestKb + (kCount - 1) * kStepKb, ran, outOfMemory);
}

// The recording after a run whose recording stopped: a playable file of whole events, and
// one line for the sysop that says why.
void expectCutBackRecording(const DoorProcess& door, const fs::path& cast, const char* why) {
  const std::string recorded = slurp(cast);
  ASSERT_FALSE(recorded.empty());
  EXPECT_TRUE(recorded.ends_with("\n")) << printable(lastBytes(recorded, 40));
  std::vector<CastEvent> events;
  EXPECT_TRUE(readCastEvents(recorded, &events)) << printable(lastBytes(recorded, 80));
  EXPECT_EQ(door.stderrText(), "gagspinner: the recording to " + cast.string() +
                                   " stopped: " + why + "; it ends at its last whole event\n");
}

// The run goes on for the caller when its recording cannot: the animation, an Enter, exit 0.
void runToEnter(DoorProcess& door) {
  // Some 80 events of 60 bytes and more: past any limit below 4 KiB.
  ASSERT_TRUE(door.readUntil(kPark, kHangGuard, kAnimating + 80)) << printable(door.output());
  ASSERT_TRUE(door.send("\r"));
  const auto end = door.waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(end->signal, 0);
  EXPECT_EQ(termiosDifference(door.initialTerminalSettings(), door.terminalSettings()), "");
}

TEST_F(DoorDeathTest, RecordingPastTheFileSizeLimitIsCutToWholeEvents) {
  const fs::path cast = dir_.path() / "run.cast";
  DoorSpawn s = spawn({"--record", cast.string()});
  constexpr long kLimit = 3000;  // the header and a part of the fade
  s.limits = {{RLIMIT_FSIZE, kLimit}};
  auto door = DoorProcess::onPty(s);
  runToEnter(*door);
  expectCutBackRecording(*door, cast, "File too large");
  EXPECT_LE(fs::file_size(cast), static_cast<uintmax_t>(kLimit));
}

TEST_F(DoorDeathTest, RecordingOnAFullDiskIsCutToWholeEvents) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const fs::path disk = dir_.path() / "disk";
  fs::create_directory(disk);
  if (mount("none", disk.c_str(), "tmpfs", 0, "size=4k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    fs::path at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  const fs::path cast = disk / "run.cast";
  auto door = DoorProcess::onPty(spawn({"--record", cast.string()}));
  runToEnter(*door);
  expectCutBackRecording(*door, cast, "No space left on device");
}

TEST_F(DoorDeathTest, RecordingToAFifoWhoseReaderStopsHoldsNothing) {
  const fs::path fifo = dir_.path() / "run.cast";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader opens, then never reads: the FIFO fills and the recording waits.
  UniqueFd reader(checked(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC), "open FIFO"));
  ASSERT_GT(fcntl(reader.get(), F_SETPIPE_SZ, 4096), 0);
  auto door = DoorProcess::onPty(spawn({"--record", fifo.string()}));
  // Some 150 events fill the FIFO; the recording waits two seconds for its reader, gives up,
  // and the caller's run goes on.
  ASSERT_TRUE(door->readUntil(kPark, kHangGuard, kAnimating + 150)) << printable(door->output());
  ASSERT_TRUE(door->readUntil(kPark, kHangGuard, kAnimating + 170));
  const auto at = Clock::now();
  door->kill(SIGTERM);
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_LT(end->at - at, Ms{2000});
  EXPECT_EQ(door->stderrText(), "gagspinner: the recording to " + fifo.string() +
                                    " stopped: its reader stopped reading; it ends at its last "
                                    "whole event\n");
}

}  // namespace
}  // namespace gag::test

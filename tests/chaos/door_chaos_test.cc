// A bounded randomized run of the real door: a few hundred runs over a pty, a
// socket and a telnet socket, each with one fault at a random moment (an
// Enter, a hang-up, a stop signal, a storm of them, a caller who stops
// reading, one who never types, a flood of random bytes), sometimes a
// recording under a small file-size limit, and sometimes a joke file of
// gigabytes (sparse) that the door is still counting when the fault comes. After each: the door gone within its bound, the terminal
// as it was, nothing left running, exit status 0 and nothing on stderr but
// the recording's own line. The seed is printed; GAG_CHAOS_SEED replays a
// run, GAG_CHAOS_RUNS sets how many.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "door_process.h"
#include "drop_file_text.h"
#include "host/seen_file.h"
#include "vterm_screen.h"

namespace gag::test {
namespace {

constexpr unsigned kDefaultSeed = 20261222;
constexpr size_t kDefaultRuns = 300;
// What a loaded machine may add to any bound.
constexpr Ms kMargin{1000};
// The door's own bounds: its last writes to a caller who does not read, and the hold of a
// notice that went out.
constexpr Ms kFinalFlush{2000};
constexpr Ms kNoticeHold{3000};

enum class Channel { kPty, kBoardPty, kSocket, kTelnet };
enum class Fault {
  kEnter,
  kHangUp,
  kSignal,
  kStall,
  kStallThenSignal,
  kNeverTypes,
  kFlood,
  kSignalStorm
};
constexpr const char* kChannelNames[] = {"pty", "board pty", "socket", "telnet socket"};
constexpr const char* kFaultNames[] = {
    "Enter", "hang-up", "signal", "stall", "stall, then a signal", "never types", "flood",
    "signal storm"};
constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

unsigned envNumber(const char* name, unsigned otherwise) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? static_cast<unsigned>(std::strtoul(text, nullptr, 10))
                                          : otherwise;
}

// One run's plan, drawn from its own seed so that a failing run can be told apart and replayed.
struct Plan {
  unsigned seed = 0;
  Channel channel = Channel::kPty;
  Fault fault = Fault::kEnter;
  int linePause = 0, framePause = 0, idleSeconds = 1;
  Ms moment{0};        // when the fault comes, after the start
  int signal = 0;      // for the signal faults
  long fileLimit = 0;  // a recording under this RLIMIT_FSIZE, or none
  std::string flood;
  int storm = 0;        // signals in a storm, one every 50-250 us, through the door's exit
  int bigFileGiB = 0;   // a sparse joke file of this size, counted (JOKE_COUNT 0), or none

  std::string describe() const {
    return "seed " + std::to_string(seed) + ": " + kChannelNames[static_cast<int>(channel)] + ", " +
           kFaultNames[static_cast<int>(fault)] + " at " + std::to_string(moment.count()) + " ms" +
           (signal != 0 ? std::string(" (") + strsignal(signal) + ")" : "") + ", pauses " +
           std::to_string(linePause) + "/" + std::to_string(framePause) + ", idle limit " +
           std::to_string(idleSeconds) + " s" +
           (fileLimit > 0 ? ", recording under " + std::to_string(fileLimit) + " bytes" : "") +
           (storm > 0 ? ", " + std::to_string(storm) + " signals" : "") +
           (bigFileGiB > 0 ? ", a " + std::to_string(bigFileGiB) + " GiB joke file" : "");
  }
};

Plan drawPlan(unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
  Plan p;
  p.seed = seed;
  p.channel = static_cast<Channel>(pick(4));
  // Weighted to the faults that end quickly, so a few hundred runs fit in the time.
  constexpr Fault kFaults[] = {Fault::kEnter,      Fault::kEnter,  Fault::kHangUp,
                               Fault::kHangUp,     Fault::kSignal, Fault::kSignal,
                               Fault::kSignal,     Fault::kStall,  Fault::kStallThenSignal,
                               Fault::kNeverTypes, Fault::kFlood,  Fault::kFlood,
                               Fault::kSignalStorm};
  p.fault = kFaults[pick(static_cast<int>(std::size(kFaults)))];
  // One run in ten reads a file of gigabytes: an Enter is taken only once the animation polls,
  // long after, so those runs end by a signal instead.
  if (pick(10) == 0) {
    p.bigFileGiB = 1 + pick(8);
    if (p.fault == Fault::kEnter || p.fault == Fault::kFlood) p.fault = Fault::kSignal;
  }
  p.linePause = pick(31);
  p.framePause = pick(31);
  p.idleSeconds = 1 + pick(2);
  p.moment = Ms{pick(700)};
  if (p.fault == Fault::kSignal || p.fault == Fault::kStallThenSignal ||
      p.fault == Fault::kSignalStorm) {
    p.signal = kStopSignals[pick(4)];
  }
  if (p.fault == Fault::kSignalStorm) p.storm = 50 + pick(451);
  if (pick(3) == 0) p.fileLimit = 200 + pick(8000);
  if (p.fault == Fault::kFlood) {
    const int size = 1 + pick(8192);
    for (int i = 0; i < size; ++i) {
      // Any byte but a line end (which would be an Enter) and the keys a local pty turns into
      // signals (the fresh and the unusual settings' Ctrl-C, Ctrl-\, Ctrl-Z, Ctrl-X): once the
      // door has put the terminal back, such a key still in flight ends it as it would any
      // program, and job control is the shell's, not this test's.
      char byte;
      do {
        byte = static_cast<char>(pick(256));
      } while (byte == '\r' || byte == '\n' || byte == 0x03 || byte == 0x1c || byte == 0x1a ||
               byte == 0x18 || byte == 0x19 || byte == 0x0f);
      p.flood += byte;
    }
  }
  return p;
}

// The most a run may take from its fault to its end.
Ms boundAfterFault(const Plan& p) {
  const Ms idle{p.idleSeconds * 1000};
  switch (p.fault) {
    case Fault::kHangUp:
    case Fault::kSignal:
    case Fault::kStallThenSignal:
    case Fault::kEnter:
    case Fault::kFlood:
    case Fault::kSignalStorm:
      return kFinalFlush + kMargin;
    case Fault::kStall:
    case Fault::kNeverTypes:
      return idle + kNoticeHold + kFinalFlush + kMargin;
  }
  return kHangGuard;
}

struct Outcome {
  std::optional<DoorExit> end;
  Ms took{0};  // from the fault to the end
  std::string errors;
  std::string restored;  // pty runs: how the settings differ from before
  std::vector<pid_t> left;
  std::string recording;  // the recording, when there was one
};

Outcome runOne(const Plan& p, const TempDir& dir, size_t index) {
  DoorSpawn s;
  s.workDir = dir.path();
  s.args = {"--idle-limit", std::to_string(p.idleSeconds)};
  const std::string cast = (dir.path() / ("run-" + std::to_string(index) + ".cast")).string();
  if (p.fileLimit > 0) {
    s.args.insert(s.args.end(), {"--record", cast});
    s.limits = {{RLIMIT_FSIZE, p.fileLimit}};
  }
  if (p.channel == Channel::kBoardPty) s.args.insert(s.args.end(), {"-D", "door32.sys"});
  if (p.channel == Channel::kTelnet) s.args.push_back("--telnet");
  std::optional<TempDir> big;
  if (p.bigFileGiB > 0) {
    big.emplace();
    const auto joke = big->path() / "zrb-joke.txt";
    std::ofstream(joke).close();
    std::filesystem::resize_file(joke, std::uintmax_t(p.bigFileGiB) << 30);  // a hole
    s.args.insert(s.args.end(), {"--dir", big->path().string()});
  }
  s.args.insert(s.args.end(), {p.bigFileGiB > 0 ? "0" : "1", std::to_string(p.linePause),
                               std::to_string(p.framePause)});
  s.stderrApart = true;
  const termios unusual = unusualPtySettings();
  std::unique_ptr<DoorProcess> door;
  if (p.channel == Channel::kPty || p.channel == Channel::kBoardPty) {
    door = DoorProcess::onPty(s, p.seed % 2 == 0 ? &unusual : nullptr);
  } else {
    door = DoorProcess::onSocketPair(s);
  }
  // Moments count from the door's first output: before its handlers are in, a signal or a
  // Ctrl-C in the flood ends it as it would any program (the early moments of a run are the
  // fault tests' to cover).
  // A door counting a big file sends nothing until the count is done: it is given the time a
  // door takes to start instead.
  if (p.bigFileGiB > 0) {
    door->readFor(Ms{300 * kSlowdown});
  } else {
    door->readUntil(p.channel == Channel::kTelnet ? "\xff" : "\x1b");
  }
  door->readFor(p.moment);
  if (p.fault == Fault::kStall || p.fault == Fault::kStallThenSignal) door->stallCaller();
  // The second half of a stall, then a signal: the signal lands while the door is blocked.
  if (p.fault == Fault::kStallThenSignal) door->waitExit(Ms{400});
  const auto at = Clock::now();
  switch (p.fault) {
    case Fault::kEnter:
      door->send("\r");
      break;
    case Fault::kHangUp:
      door->closeCaller();
      break;
    case Fault::kSignal:
    case Fault::kStallThenSignal:
      door->kill(p.signal);
      break;
    case Fault::kFlood:
      door->send(p.flood);
      door->send("\r");
      break;
    case Fault::kSignalStorm:
      // From the moment through the run's end, its last writes and its exit.
      for (int sent = 0; sent < p.storm; ++sent) {
        door->kill(p.signal);
        std::this_thread::sleep_for(std::chrono::microseconds(50 + 200 * (sent % 2)));
      }
      break;
    case Fault::kStall:
    case Fault::kNeverTypes:
      break;
  }
  Outcome o;
  o.end = door->waitExit(boundAfterFault(p) + kHangGuard);
  if (o.end) o.took = std::chrono::duration_cast<Ms>(o.end->at - at);
  o.errors = door->stderrText();
  // A pty whose master is closed has no settings left to compare.
  if (door->slaveFd() >= 0 && p.fault != Fault::kHangUp) {
    o.restored = termiosDifference(door->initialTerminalSettings(), door->terminalSettings());
  }
  o.left = door->leftBehind();
  if (p.fileLimit > 0) o.recording = slurp(cast);
  return o;
}

TEST(DoorChaos, EveryRunEndsInBoundWithTheTerminalAsItWas) {
  const unsigned seed = envNumber("GAG_CHAOS_SEED", kDefaultSeed);
  const size_t runs = envNumber("GAG_CHAOS_RUNS", kDefaultRuns);
  std::printf("[ chaos    ] seed %u, %zu runs (GAG_CHAOS_SEED, GAG_CHAOS_RUNS)\n", seed, runs);
  TempDir dir;
  dir.write("zrb-joke.txt", "heading\n_____\nOne\nTwo, too\nThree, \xff and three\n_____\nB\n");
  dir.write("door32.sys", door32For(0, -1));
  std::vector<Plan> plans;
  for (size_t i = 0; i < runs; ++i) plans.push_back(drawPlan(seed + static_cast<unsigned>(i)));
  std::vector<Outcome> outcomes(runs);
  const auto started = Clock::now();
  runInParallel(runs, 12, [&](size_t i) { outcomes[i] = runOne(plans[i], dir, i); });
  const auto took = std::chrono::duration_cast<Ms>(Clock::now() - started);

  Ms worst[std::size(kFaultNames)] = {};
  int counts[std::size(kFaultNames)] = {};
  Ms worstBig{0};
  int bigRuns = 0;
  for (size_t i = 0; i < runs; ++i) {
    const Plan& p = plans[i];
    const Outcome& o = outcomes[i];
    SCOPED_TRACE("run " + std::to_string(i) + ", " + p.describe());
    ASSERT_TRUE(o.end) << "still running " << (boundAfterFault(p) + kHangGuard).count()
                       << " ms after the fault";
    EXPECT_EQ(o.end->code, 0) << o.errors;
    EXPECT_EQ(o.end->signal, 0) << o.errors;
    EXPECT_LT(o.took, boundAfterFault(p));
    EXPECT_EQ(o.restored, "");
    EXPECT_EQ(o.left, std::vector<pid_t>{});
    // Only the recording may have something to say, in one line.
    if (!o.errors.empty()) {
      EXPECT_TRUE(o.errors.starts_with("gagspinner: the recording to ")) << o.errors;
      EXPECT_EQ(countOf(o.errors, "\n"), 1) << o.errors;
    }
    if (p.fileLimit > 0) {
      std::vector<CastEvent> events;
      EXPECT_TRUE(readCastEvents(o.recording, &events)) << printable(lastBytes(o.recording, 80));
      EXPECT_LE(static_cast<long>(o.recording.size()), p.fileLimit);
    }
    const auto f = static_cast<size_t>(p.fault);
    ++counts[f];
    worst[f] = std::max(worst[f], o.took);
    if (p.bigFileGiB > 0 && p.fault != Fault::kStall && p.fault != Fault::kNeverTypes) {
      ++bigRuns;
      worstBig = std::max(worstBig, o.took);
    }
  }
  for (size_t f = 0; f < std::size(kFaultNames); ++f) {
    std::printf("[ figures  ] chaos %-22s %3d runs, worst end %5lld ms after the fault\n",
                kFaultNames[f], counts[f], static_cast<long long>(worst[f].count()));
  }
  std::printf("[ figures  ] chaos: %d runs ended mid-count of a big joke file by a hang-up or a "
              "signal, worst %lld ms after the fault\n",
              bigRuns, static_cast<long long>(worstBig.count()));
  std::printf("[ figures  ] chaos: %zu runs in %lld ms\n", runs,
              static_cast<long long>(took.count()));
}

// Another user of the folder the caller memory is kept in, doing what it can: links to its
// victim and FIFOs appear and vanish at the names the door uses (the lock, the set-aside file,
// the very names a running door would write its new memory to), and the lock file is removed
// while doors run. No door writes outside its files, none outlives its bound, and the memory is
// whole after every round.
TEST(DoorChaos, AHostileNeighbourBesideTheMemoryChangesNothingButItsOwn) {
  namespace fs = std::filesystem;
  const unsigned seed = envNumber("GAG_CHAOS_SEED", kDefaultSeed);
  constexpr int kRounds = 8;
  constexpr int kDoors = 16;
  std::printf("[ chaos    ] hostile neighbour: seed %u, %d rounds of %d doors\n", seed, kRounds,
              kDoors);
  const TempDir dir, elsewhere;
  std::string jokes;
  for (int k = 1; k <= 10; ++k) jokes += "_____\nJoke " + std::to_string(k) + "\n";
  dir.write("zrb-joke.txt", jokes);
  const fs::path memory = dir.path() / "seen.txt";
  const fs::path victim = elsewhere.write("victim.txt", "the neighbour's victim\n");
  const fs::path wanted = elsewhere.path() / "made-through-a-link";
  std::mt19937 random(seed);
  Ms worst{0};
  int remembered = 0, told = 0;  // runs kept in the memory, and those not
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::atomic<bool> done{false};
    std::mutex pidsLock;
    std::vector<pid_t> pids;
    std::thread neighbour([&, roundSeed = static_cast<unsigned>(random())] {
      std::mt19937 r(roundSeed);
      const std::string base = memory.string();
      std::vector<std::string> planted;
      while (!done) {
        std::error_code ignored;
        const std::string lock = base + ".lock";
        switch (r() % 6) {
          case 0:
            ::unlink(lock.c_str());
            break;
          case 1:  // a link where the lock goes, for a moment
            ::unlink(lock.c_str());
            if (::symlink(wanted.c_str(), lock.c_str()) == 0) planted.push_back(lock);
            break;
          case 2:  // a FIFO where the lock goes
            ::unlink(lock.c_str());
            if (::mkfifo(lock.c_str(), 0666) == 0) planted.push_back(lock);
            break;
          case 3: {  // links at the names the running doors would write their memory to
            std::lock_guard<std::mutex> hold(pidsLock);
            for (pid_t pid : pids) {
              const std::string name = base + ".new." + std::to_string(pid) + ".1";
              if (::symlink(victim.c_str(), name.c_str()) == 0) planted.push_back(name);
            }
            break;
          }
          case 4:
            if (::symlink(victim.c_str(), (base + ".bad").c_str()) == 0) {
              planted.push_back(base + ".bad");
            }
            break;
          default:  // what was planted goes again
            for (const std::string& name : planted) {
              struct stat info {};
              if (::lstat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
                ::unlink(name.c_str());
              }
            }
            planted.clear();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200 + r() % 2000));
      }
      for (const std::string& name : planted) {
        struct stat info {};
        if (::lstat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) ::unlink(name.c_str());
      }
    });
    std::vector<std::optional<DoorExit>> ends(kDoors);
    std::vector<Ms> took(kDoors);
    std::vector<std::string> said(kDoors);
    runInParallel(kDoors, kDoors, [&](size_t i) {
      DoorSpawn s;
      s.workDir = dir.path();
      s.args = {"--seen", memory.string(), "--seen-caller",
                "Caller " + std::to_string(round * kDoors + static_cast<int>(i)), "10", "0", "5"};
      auto door = DoorProcess::onSocketPair(s);
      {
        std::lock_guard<std::mutex> hold(pidsLock);
        pids.push_back(door->pid());
      }
      door->readUntil("\x1b[5;31H");
      // Half end by Enter, half by a stop signal while the memory is written.
      const auto at = Clock::now();
      door->send("\r");
      if (i % 2 == 1) door->kill(SIGTERM);
      ends[i] = door->waitExit(kFinalFlush + kMargin + kHangGuard);
      if (ends[i]) took[i] = std::chrono::duration_cast<Ms>(ends[i]->at - at);
      said[i] = door->stderrText();
    });
    done = true;
    neighbour.join();
    const SeenParse parse = parseSeenFile(slurp(memory));
    EXPECT_EQ(parse.damage, "") << "the memory is not whole";
    EXPECT_EQ(slurp(victim), "the neighbour's victim\n") << "written through a link";
    EXPECT_FALSE(fs::exists(fs::symlink_status(wanted))) << "a file made through a link";
    for (int i = 0; i < kDoors; ++i) {
      ASSERT_TRUE(ends[i]) << "door " << i << " outlived its bound";
      EXPECT_EQ(ends[i]->code, 0) << said[i];
      EXPECT_EQ(ends[i]->signal, 0) << said[i];
      EXPECT_LT(took[i], kFinalFlush + kMargin) << "door " << i;
      worst = std::max(worst, took[i]);
      const std::string key = "caller " + std::to_string(round * kDoors + i);
      const bool kept = std::any_of(parse.entries.begin(), parse.entries.end(),
                                    [&](const SeenEntry& e) { return e.caller == key; });
      (kept ? remembered : told) += 1;
      // What a run says is one line at most. (Whether a change can be lost without a word is
      // HostileFilesTest's to measure: here the neighbour's pace is random.)
      EXPECT_LE(countOf(said[i], "\n"), 1) << said[i];
    }
  }
  // The memory's own new files are gone; what is left beside it is the neighbour's or the
  // memory's own files.
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(".new."), std::string::npos) << name << " left behind";
  }
  std::printf("[ figures  ] chaos hostile neighbour: %d runs remembered, %d kept from it, "
              "worst end %lld ms after Enter\n",
              remembered, told, static_cast<long long>(worst.count()));
}

}  // namespace
}  // namespace gag::test

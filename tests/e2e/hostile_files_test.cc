// The files the door writes beside other people's (the caller memory, its
// lock, a recording, the log), on the real binary, with another user of the
// same folder in the way: links and FIFOs planted at the names the door
// uses, a lock file removed while doors run, nodes that are different users
// of one group.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>  // renameat2
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "door_process.h"
#include "drop_file_text.h"
#include "host/seen_file.h"
#include "seen_runs.h"

namespace gag::test {
namespace {

namespace fs = std::filesystem;

constexpr int kNobody = 65534;

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Whether the memory has an entry for `caller` (as the key it is kept by).
bool remembers(const fs::path& memory, const std::string& caller) {
  const SeenParse parse = parseSeenFile(slurp(memory));
  return std::any_of(parse.entries.begin(), parse.entries.end(),
                     [&](const SeenEntry& e) { return e.caller == caller; });
}

// The temporary files a run writes the memory to, left behind.
std::vector<std::string> leftNewFiles(const fs::path& dir) {
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().find(".new.") != std::string::npos) {
      left.push_back(entry.path().filename().string());
    }
  }
  return left;
}

class HostileFilesTest : public SeenRunsTest {
 protected:
  void SetUp() override {
    SeenRunsTest::SetUp();
    victim_ = elsewhere_.write("victim.txt", "the victim's own words\n");
  }

  TempDir elsewhere_;
  fs::path victim_;
};

// Another user of a shared folder puts a link or a FIFO where the door is about to write: the
// door never writes through the link nor waits on the FIFO, and what it cannot use it says.
TEST_F(HostileFilesTest, NothingPlantedAtANameTheDoorWritesIsWrittenThroughOrHoldsIt) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;  // in the door's folder
    std::vector<std::string> more;  // options besides --seen
    int exitCode;
    std::string said;  // what the sysop is told, with MEMORY for the memory's path
    bool remembered;
  };
  const auto link = [](const fs::path& to, const char* name) {
    return [=](const fs::path& dir) { fs::create_symlink(to, dir / name); };
  };
  const auto fifo = [](const char* name) {
    return [=](const fs::path& dir) { ASSERT_EQ(mkfifo((dir / name).c_str(), 0666), 0); };
  };
  const std::string noFollow = "a symbolic link, which the door does not follow";
  const fs::path madeByLink = elsewhere_.path() / "made-by-the-door";
  const Case cases[] = {
      {"the memory's new file a link to a victim", link(victim_, "seen.txt.new"), {}, 0, "", true},
      {"the lock a link to where another user wants a file", link(madeByLink, "seen.txt.lock"),
       {}, 0, "gagspinner: cannot lock the joke memory MEMORY.lock: " + noFollow +
       "; this run is not remembered\n", false},
      {"the lock a link to a victim", link(victim_, "seen.txt.lock"), {}, 0,
       "gagspinner: cannot lock the joke memory MEMORY.lock: " + noFollow +
       "; this run is not remembered\n", false},
      {"the memory a link to a victim", link(victim_, "seen.txt"), {}, 0,
       "gagspinner: cannot read the joke memory MEMORY: " + noFollow +
       "; this run is not remembered\n", false},
      {"the recording a link to a victim", link(victim_, "run.cast"), {"--record", "run.cast"},
       2, "gagspinner: cannot record to run.cast: " + noFollow + "\n", false},
      {"the log a link to a victim", link(victim_, "door.log"), {"--log", "door.log"}, 0,
       "gagspinner: cannot write the log door.log: " + noFollow + "\n", true},
      {"the memory's new file a FIFO", fifo("seen.txt.new"), {}, 0, "", true},
      {"the lock a FIFO", fifo("seen.txt.lock"), {}, 0,
       "gagspinner: cannot lock the joke memory MEMORY.lock: a FIFO, not a regular file; this "
       "run is not remembered\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.path().filename() != "zrb-joke.txt") fs::remove(entry.path());
    }
    c.plant(dir_.path());
    auto door = DoorProcess::onSocketPair(spawnFor("Jane", 1, c.more));
    if (c.exitCode == 0) {
      ASSERT_TRUE(door->readUntil(kFrameAt)) << door->stderrText();
      door->send("\r");
    }
    const auto sent = Clock::now();
    const auto end = door->waitExit(Ms{5000 * kSlowdown});
    if (!end) ::kill(door->pid(), SIGKILL);
    ASSERT_TRUE(end) << "held by what was planted";
    std::printf("[ figures  ] %s: exit %lld ms after Enter\n", c.name,
                static_cast<long long>(
                    std::chrono::duration_cast<Ms>(end->at - sent).count()));
    EXPECT_EQ(end->code, c.exitCode);
    std::string said = c.said;
    for (size_t at; (at = said.find("MEMORY")) != std::string::npos;) {
      said.replace(at, 6, memory_.string());
    }
    EXPECT_EQ(door->stderrText(), said);
    EXPECT_EQ(slurp(victim_), "the victim's own words\n") << "written through a link";
    EXPECT_FALSE(fs::exists(fs::symlink_status(madeByLink))) << "a file made through a link";
    EXPECT_EQ(remembers(memory_, "jane"), c.remembered);
    EXPECT_EQ(leftNewFiles(dir_.path()), std::vector<std::string>{});
  }
}

// Removing the lock file while doors run must not let two of them write at once: each
// change is made, or its run says so.
TEST_F(HostileFilesTest, ALockFileRemovedWhileDoorsWriteLosesNoCallerSilently) {
  constexpr int kDoors = 100;
  std::atomic<int> animating{0};
  std::atomic<bool> done{false};
  std::atomic<int> removed{0};
  // Where the file system swaps two names in one step, a run sees a change it replaced and
  // carries it on, however often the lock goes; without that step (the rename over) the
  // moment between a run's last look at its lock and its rename stays open, and the lock goes
  // no more often than a sysop's clean-up could make it.
  const fs::path a = dir_.write("swap-a", "a"), b = dir_.write("swap-b", "b");
  const bool swaps = ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
  fs::remove(a);
  fs::remove(b);
  const auto pace = swaps ? std::chrono::microseconds(200) : std::chrono::microseconds(10000);
  std::thread neighbour([&] {
    const std::string lock = memory_.string() + ".lock";
    while (!done) {
      if (::unlink(lock.c_str()) == 0) ++removed;
      std::this_thread::sleep_for(pace);
    }
  });
  std::vector<std::string> said(kDoors);
  runInParallel(kDoors, kDoors, [&](size_t i) {
    auto door = DoorProcess::onSocketPair(
        spawnFor("Caller " + std::to_string(i), static_cast<int>(i) % 10 + 1));
    const bool animated = door->readUntil(kFrameAt);
    ++animating;
    const auto until = Clock::now() + kHangGuard;
    while (animating.load() < kDoors && Clock::now() < until) std::this_thread::yield();
    if (animated) door->send("\r");
    door->waitExit();
    said[i] = door->stderrText();
  });
  done = true;
  neighbour.join();
  const SeenParse parse = parseSeenFile(slurp(memory_));
  ASSERT_EQ(parse.damage, "");
  int silent = 0, told = 0;
  for (int i = 0; i < kDoors; ++i) {
    if (remembers(memory_, "caller " + std::to_string(i))) continue;
    (said[i].empty() ? silent : told) += 1;
  }
  std::printf("[ figures  ] %d doors, the lock file removed %d times (every %lld us): %zu "
              "remembered, %d lost and told, %d lost silently\n",
              kDoors, removed.load(), static_cast<long long>(pace.count()), parse.entries.size(),
              told, silent);
  EXPECT_GT(removed.load(), 0);
  EXPECT_EQ(silent, 0);
  EXPECT_EQ(leftNewFiles(dir_.path()), std::vector<std::string>{});
}

// The lock is the group's to take, and nobody else's: a user outside it who could read the
// lock file could hold a read lock that keeps every run waiting.
TEST_F(HostileFilesTest, TheLockAndTheMemoryAreTheGroupsAndNeverOpenToOthers) {
  struct Case {
    const char* name;
    mode_t folder;
    mode_t oldLock;  // a lock file an earlier run left, or 0
    mode_t memory, lock;
  };
  const Case cases[] = {
      {"a folder of the door's own", 0755, 0, 0644, 0640},
      {"a group-shared folder", 02775, 0, 0664, 0660},
      {"an old lock anybody may read", 0755, 0644, 0644, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.path().filename() != "zrb-joke.txt") fs::remove(entry.path());
    }
    ASSERT_EQ(::chmod(dir_.path().c_str(), c.folder), 0);
    if (c.oldLock != 0) {
      dir_.write("seen.txt.lock", "");
      ASSERT_EQ(::chmod((memory_.string() + ".lock").c_str(), c.oldLock), 0);
    }
    DoorSpawn s = spawnFor("Jane", 1);
    auto door = DoorProcess::onSocketPair(s);
    ASSERT_TRUE(door->readUntil(kFrameAt));
    door->send("\r");
    ASSERT_TRUE(door->waitExit());
    EXPECT_EQ(door->stderrText(), "");
    EXPECT_EQ(modeOf(memory_), c.memory);
    EXPECT_EQ(modeOf(memory_.string() + ".lock"), c.lock);
  }
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0700), 0);
}

// One file given two jobs by a slip of the sysop's is refused before anything is drawn: the
// memory would have replaced the joke file, a recording emptied it, the log been set aside.
TEST_F(HostileFilesTest, OneFileGivenTwoJobsIsRefusedBeforeAnythingIsDrawn) {
  const std::string jokes = dir_.path() / "zrb-joke.txt";
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const Case cases[] = {
      {{"--seen", jokes, "--seen-caller", "Jane"}, "--seen and the joke file name one file, " + jokes},
      {{"--record", "zrb-joke.txt"}, "--record and the joke file name one file, zrb-joke.txt"},
      {{"--log", jokes}, "--log and the joke file name one file, " + jokes},
      {{"--seen", memory_.string(), "--seen-caller", "Jane", "--log", memory_.string()},
       "--log and --seen name one file, " + memory_.string()},
      {{"--seen", memory_.string(), "--seen-caller", "Jane", "--record", memory_.string() + ".lock"},
       "--record and --seen's lock name one file, " + memory_.string() + ".lock"},
  };
  const std::string before = slurp(jokes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = c.args;
    s.args.insert(s.args.end(), {"10", "0", "20"});
    auto door = DoorProcess::onSocketPair(s);
    const auto end = door->waitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 2);
    EXPECT_EQ(door->output(), "") << "drawn before the refusal";
    EXPECT_EQ(door->stderrText(), "gagspinner: " + c.said + ": give each a file of its own\n");
    EXPECT_EQ(slurp(jokes), before);
    EXPECT_FALSE(fs::exists(jokes + ".bad"));
  }
}

// A response file's slips: a "--" in it would have turned the command line's own options into
// the door's numbers, and an option it gives again on the command line is used the second time.
TEST_F(HostileFilesTest, AResponseFilesSlipsAreToldNotObeyed) {
  dir_.write("dashes.opts", "--seen-keep 3\n--\n");
  dir_.write("log.opts", "--log first.log\n");
  // The sysop's own options, read and never written: a link to them is followed.
  fs::create_symlink("log.opts", dir_.path() / "shared.opts");
  {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = {"@dashes.opts", "--explain", "1", "0", "20"};
    auto door = DoorProcess::onSocketPair(s);
    const auto end = door->waitExit(Ms{3000 * kSlowdown});
    if (!end) ::kill(door->pid(), SIGKILL);
    ASSERT_TRUE(end) << "the door ran with --explain as its JOKE_COUNT";
    EXPECT_EQ(end->code, 2);
    EXPECT_EQ(door->output(), "");
    EXPECT_EQ(door->stdoutText(), "");
    EXPECT_EQ(door->stderrText(),
              "gagspinner: @dashes.opts: '--' ends the options of the whole command line, not of "
              "the file; leave it out (the file's numbers need none)\n");
  }
  {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = {"@shared.opts", "--log", "second.log", "1", "0", "20"};
    auto door = DoorProcess::onSocketPair(s);
    ASSERT_TRUE(door->readUntil(kFrameAt));
    door->send("\r");
    const auto end = door->waitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
    EXPECT_EQ(door->stderrText(), "gagspinner: --log is given twice, 'first.log' and then "
                                  "'second.log': the last is used\n");
    EXPECT_FALSE(fs::exists(dir_.path() / "first.log"));
    EXPECT_NE(slurp(dir_.path() / "second.log").find(" end=enter"), std::string::npos);
  }
}

// A one-door board names no caller: --seen there remembers nothing, and says so once.
TEST_F(HostileFilesTest, AMemoryWithNobodyToRememberSaysSoOnce) {
  DoorSpawn s;
  s.workDir = dir_.path();
  s.args = {"--seen", memory_.string(), "10", "0", "20"};
  auto door = DoorProcess::onSocketPair(s);
  ASSERT_TRUE(door->readUntil(kFrameAt));
  door->send("\r");
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(door->stderrText(), "gagspinner: --seen " + memory_.string() +
                                    " remembers nothing: no caller is named (a one-door board "
                                    "names none; give --seen-caller NAME)\n");
  EXPECT_FALSE(fs::exists(memory_));
}

// Nodes that run as different users of one group share one memory in a folder of that group.
TEST(SharedMemoryTest, NodesRunningAsDifferentUsersOfOneGroupShareTheMemory) {
  DoorSpawn probe;
  probe.runAsUser = probe.runAsGroup = kNobody;
  if (const std::string why = cannotSpawn(probe); !why.empty()) GTEST_SKIP() << why;
  std::string pattern = "/tmp/gag-shared-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path shared = pattern;
  ASSERT_EQ(::chown(shared.c_str(), 0, kNobody), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
  const fs::path memory = shared / "seen.txt";
  const TempDir work;
  work.write("zrb-joke.txt", numberedJokes(10));
  std::string said[2];
  // Root as the first node's user, nobody (of the folder's group) as the second's.
  for (int node = 0; node < 2; ++node) {
    DoorSpawn s;
    s.workDir = work.path();
    s.args = {"--seen", memory.string(), "--seen-caller", node == 0 ? "Jane" : "Bob",
              "10", "0", "20"};
    if (node == 1) s.runAsUser = s.runAsGroup = kNobody;
    auto door = DoorProcess::onSocketPair(s);
    ASSERT_TRUE(door->readUntil(kFrameAt)) << door->stderrText();
    door->send("\r");
    ASSERT_TRUE(door->waitExit());
    said[node] = door->stderrText();
  }
  EXPECT_EQ(said[0], "");
  EXPECT_EQ(said[1], "");
  EXPECT_TRUE(remembers(memory, "jane"));
  EXPECT_TRUE(remembers(memory, "bob"));
  std::error_code ignored;
  fs::remove_all(shared, ignored);
}

// A user outside the door's group cannot open the lock at all, so cannot hold a read lock on
// it that would keep every run waiting its 2 s and unremembered.
TEST(SharedMemoryTest, AUserOutsideTheGroupCannotOpenTheLock) {
  DoorSpawn probe;
  probe.runAsUser = kNobody;
  probe.runAsGroup = kNobody - 1;  // in no group of the door's
  if (const std::string why = cannotSpawn(probe); !why.empty()) GTEST_SKIP() << why;
  std::string pattern = "/tmp/gag-own-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path own = pattern;
  ASSERT_EQ(::chmod(own.c_str(), 0755), 0);
  const fs::path memory = own / "seen.txt";
  const TempDir work;
  work.write("zrb-joke.txt", numberedJokes(10));
  DoorSpawn s;
  s.workDir = work.path();
  s.args = {"--seen", memory.string(), "--seen-caller", "Jane", "10", "0", "20"};
  auto door = DoorProcess::onSocketPair(s);
  ASSERT_TRUE(door->readUntil(kFrameAt)) << door->stderrText();
  door->send("\r");
  ASSERT_TRUE(door->waitExit());
  ASSERT_TRUE(fs::exists(memory.string() + ".lock"));
  for (const auto& [file, readable] :
       {std::pair{memory.string(), true}, std::pair{memory.string() + ".lock", false}}) {
    SCOPED_TRACE(file);
    DoorSpawn reader = probe;
    reader.program = "/bin/cat";
    reader.args = {file};
    auto cat = DoorProcess::start(reader, UniqueFd());
    const auto end = cat->waitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code == 0, readable) << cat->stderrText();
  }
  std::error_code ignored;
  fs::remove_all(own, ignored);
}

}  // namespace
}  // namespace gag::test

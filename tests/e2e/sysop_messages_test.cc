// Where the real binary's messages for the sysop go: never onto the caller's
// screen (inetd's socket as stderr, a board's pty as stderr), yet not lost (the
// log has them, a local terminal shows them once it is given back).
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door_process.h"
#include "drop_file_text.h"

namespace gag::test {
namespace {

// Where the animation plays when no joke line was drawn (the joke file is missing).
const std::string kFrameWithoutJoke = "\x1b[3;31H";
const std::string kMissing = "cannot read the joke file zrb-joke.txt: No such file or directory";

// inetd hands the door one socket as descriptors 0, 1 and 2: whatever the door writes to
// standard error would reach an anonymous caller, server paths and all.
TEST(SysopMessages, InetdCallerIsSentNoMessageButTheLogHasIt) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool runs;  // the door draws and waits for Enter
    std::string problem;
  };
  const Case cases[] = {
      {"missing joke file", {"--telnet", "1", "0", "20"}, true, kMissing},
      {"bad option",
       {"--telnet", "--charset", "latin3", "1", "0", "20"},
       false,
       "--charset needs utf8 or a code page (cp437, cp850, cp866, koi8-r, iso-8859-2, ...), not "
       "'latin3'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    const std::filesystem::path log = dir.path() / "door.log";
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    UniqueFd caller(pair[0]), child(pair[1]);
    DoorSpawn s;
    s.workDir = dir.path();
    s.args = {"--log", log.string()};
    s.args.insert(s.args.end(), c.args.begin(), c.args.end());
    s.fds = {{0, child.get()}, {1, child.get()}, {2, child.get()}};
    auto door = DoorProcess::start(std::move(s), std::move(caller));
    child.reset();
    if (c.runs) {
      ASSERT_TRUE(door->readUntil(kFrameWithoutJoke)) << printable(lastBytes(door->output(), 300));
      door->send("\r");
    }
    const auto end = door->waitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, c.runs ? 0 : 2);
    EXPECT_EQ(door->output().find("gagspinner"), std::string::npos)
        << printable(lastBytes(door->output(), 300));
    EXPECT_EQ(door->output().find(c.problem), std::string::npos);
    EXPECT_NE(slurp(log).find("problem=\"" + c.problem + "\""), std::string::npos) << slurp(log);
    // No joke file, no joke shown: not "joke 1 of 0".
    if (c.runs) {
      EXPECT_NE(slurp(log).find(" joke=- end=enter"), std::string::npos) << slurp(log);
    }
  }
}

// A board that runs the door on the caller's pty with that pty as stderr too (ENiGMA½).
TEST(SysopMessages, BoardPtyAsStderrShowsTheCallerNoMessage) {
  const TempDir dir;
  const std::filesystem::path log = dir.path() / "door.log";
  DoorSpawn s;
  s.workDir = dir.path();
  s.args = {
      "-D", dir.write("door32.sys", door32For(2, -1)).string(), "--log", log.string(), "1", "0",
      "20"};
  auto door = DoorProcess::onPty(s);
  ASSERT_TRUE(door->readUntil(kFrameWithoutJoke));
  door->send("\r");
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  door->readFor(Ms{100});
  EXPECT_EQ(door->output().find("gagspinner"), std::string::npos)
      << printable(lastBytes(door->output(), 300));
  EXPECT_NE(slurp(log).find(kMissing), std::string::npos);
}

// Run by hand on a terminal, the door shows why once it has given the terminal back.
TEST(SysopMessages, LocalTerminalRunShowsTheMessageAfterTheTerminalIsRestored) {
  const TempDir dir;
  DoorSpawn s;
  s.workDir = dir.path();
  s.args = {"1", "0", "20"};
  auto door = DoorProcess::onPty(s);
  ASSERT_TRUE(door->readUntil(kFrameWithoutJoke));
  EXPECT_EQ(door->output().find("gagspinner"), std::string::npos) << "said while drawing";
  door->send("\r");
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  door->readFor(Ms{100});
  // After the last thing drawn, and with the terminal's own CR LF again: it came after the
  // terminal settings were restored.
  const std::string& out = door->output();
  const std::string message = "gagspinner: " + kMissing + "\r\n";
  ASSERT_TRUE(out.ends_with(message)) << printable(lastBytes(out, 200));
  EXPECT_GT(out.size() - message.size(), out.rfind("\x1b["));
  EXPECT_EQ(termiosDifference(door->initialTerminalSettings(), door->terminalSettings()), "");
}

}  // namespace
}  // namespace gag::test

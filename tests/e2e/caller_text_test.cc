// Text a caller controls reaching the real binary: what a board appends to the command line
// after the numbers (a `%a`-style macro holding the caller's alias), and the caller's name in
// the --log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "door_process.h"
#include "drop_file_text.h"
#include "wire/log_text.h"

namespace gag::test {
namespace {

const std::string kJokeFile = "_____\n[The joke]\n";

std::string onlyLogLine(const std::filesystem::path& log) {
  const std::string text = slurp(log);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  return text;
}

// A caller named `--record=FILE` or `--log=FILE`, appended by the board after the numbers,
// once truncated and overwrote FILE.
TEST(CallerText, OptionsAppendedAfterTheNumbersTouchNoFile) {
  const TempDir dir;
  dir.write("zrb-joke.txt", kJokeFile);
  const std::filesystem::path kept = dir.write("kept.txt", "the sysop's file\n");
  const std::filesystem::path made = dir.path() / "made.txt";
  const std::filesystem::path log = dir.path() / "door.log";
  DoorSpawn s;
  s.workDir = dir.path();
  s.args = {"-D",      dir.write("door32.sys", kTestBoardDoor32.text()).string(),
            "--log",   log.string(),
            "1",       "0",
            "20",      "--record=kept.txt",
            "--log=made.txt"};
  auto door = DoorProcess::onPty(s);
  ASSERT_TRUE(door->readUntil(kFrameAt));
  door->send("\r");
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(slurp(kept), "the sysop's file\n");
  EXPECT_FALSE(std::filesystem::exists(made));
  // Told once, to the sysop: in the run's log line, never on the caller's screen.
  const std::string line = onlyLogLine(log);
  EXPECT_NE(line.find("end=enter problem=\"ignored after the three numbers: '--record=kept.txt' "
                      "and 1 more (options go before the numbers)\""),
            std::string::npos)
      << line;
  EXPECT_EQ(door->output().find("ignored"), std::string::npos);
}

struct NameCase {
  const char* name;
  std::string alias;   // line 7 of the drop file
  std::string logged;  // the caller= field
};

const NameCase kNames[] = {
    {"C1 control as UTF-8 (NEL)", "Joe\xc2\x85" "2026-12-26T00:00:00Z node=1",
     "Joe?2026-12-26T00:00:00Z node=1"},
    {"CSI as UTF-8", "Joe\xc2\x9b" "2J", "Joe?2J"},
    {"line separator", "Joe\xe2\x80\xa8" "forged", "Joe?forged"},
    {"right-to-left override", "\xe2\x80\xae" "eoJ", "?eoJ"},
    {"a 41st character that is multi-byte", std::string(39, 'a') + "\xc3\xa9\xc3\xbc",
     std::string(39, 'a') + "\xc3\xa9..."},
    {"a CP437 name", "J\x81rgen", "J\xc3\xbcrgen"},
};

TEST(CallerText, NamesInTheLogAreOneLineOfValidUtf8) {
  const std::size_t count = std::size(kNames);
  std::vector<std::string> lines(count);
  runInParallel(count, static_cast<unsigned>(count), [&](std::size_t i) {
    const TempDir dir;
    dir.write("zrb-joke.txt", kJokeFile);
    const std::filesystem::path log = dir.path() / "door.log";
    DoorSpawn s;
    s.workDir = dir.path();
    s.args = {"-D", dir.write("door32.sys", kTestBoardDoor32.text({{7, kNames[i].alias}})).string(),
              "--log", log.string(), "1", "0", "20"};
    auto door = DoorProcess::onPty(s);
    if (door->readUntil(kFrameAt)) door->send("\r");
    if (door->waitExit()) lines[i] = slurp(log);
  });
  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(kNames[i].name);
    EXPECT_NE(lines[i].find(" caller=\"" + kNames[i].logged + "\" "), std::string::npos)
        << lines[i];
    EXPECT_TRUE(wellFormedUtf8(lines[i]));
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\n'), 1);
  }
}

}  // namespace
}  // namespace gag::test

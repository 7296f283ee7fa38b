#include "host/asciicast.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door_process.h"
#include "host/charset.h"
#include "vterm_screen.h"

namespace gag {
namespace {

namespace fs = std::filesystem;

// Only a guard against a hung door; a healthy run takes well under a second.
constexpr test::Ms kRunDeadline{20000};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(Asciicast, JsonEscapingLeavesNoRawControlByteAndOnlyUtf8) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain text", "Knock knock.", "Knock knock."},
      {"quote and backslash", R"(say "C:\DOS")", R"(say \"C:\\DOS\")"},
      {"escape sequence", "\x1b[0;1;44m", "\\u001b[0;1;44m"},
      {"CR LF, tab, bell, DEL", "\r\n\t\a\x7f", "\\u000d\\u000a\\u0009\\u0007\\u007f"},
      {"NUL inside", std::string("a\0b", 3), "a\\u0000b"},
      {"UTF-8 kept: block, accent, emoji", "\xe2\x96\x88\xc3\xa9\xf0\x9f\x98\x80",
       "\xe2\x96\x88\xc3\xa9\xf0\x9f\x98\x80"},
      {"a raw CP437 byte", "\xdb", "\\ufffd"},
      {"a sequence cut short", "\xe2\x96x", "\\ufffd\\ufffdx"},
      {"an overlong slash", "\xc0\xaf", "\\ufffd\\ufffd"},
      {"a surrogate half", "\xed\xa0\x80", "\\ufffd\\ufffd\\ufffd"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jsonEscape(c.in), c.out) << c.name;
  }
}

TEST(Asciicast, HeaderAndEventLinesAreAsciicastVersion2) {
  EXPECT_EQ(asciicastHeader(836697600),
            "{\"version\": 2, \"width\": 80, \"height\": 25, \"timestamp\": 836697600, "
            "\"env\": {\"TERM\": \"ansi\"}}\n");
  EXPECT_EQ(asciicastEvent(0, "A"), "[0.000, \"o\", \"A\"]\n");
  EXPECT_EQ(asciicastEvent(1234, "\x1b[2;1H"), "[1.234, \"o\", \"\\u001b[2;1H\"]\n");
  EXPECT_EQ(asciicastEvent(61005, ""), "[61.005, \"o\", \"\"]\n");
  EXPECT_EQ(asciicastEvent(-3, "x"), "[0.000, \"o\", \"x\"]\n");  // never before the start
}

TEST(SessionRecorder, WritesOneEventPerFlushAsAUtf8TerminalGetsIt) {
  test::TempDir dir;
  const fs::path file = dir.path() / "run.cast";
  std::string error;
  auto recorder = SessionRecorder::open(file.string(), 836697600, 5000, &error);
  ASSERT_NE(recorder, nullptr) << error;
  recorder->take("\x0c\x1b[0;44m");
  recorder->take("\xdb\n");
  recorder->take("x\r");
  recorder->flush(5250);
  recorder->flush(5300);  // nothing taken since: no event
  recorder->take("\nA");  // pairs with the CR of the previous event
  recorder->flush(6000);
  // On disk while the recorder still lives: a run killed now leaves all of it.
  EXPECT_EQ(slurp(file), asciicastHeader(836697600) +
                             "[0.250, \"o\", \"\\u001b[H\\u001b[2J\\u001b[0;44m\xe2\x96\x88"
                             "\\u000d\\u000ax\\u000d\"]\n"
                             "[1.000, \"o\", \"\\u000aA\"]\n");
}

TEST(SessionRecorder, OpenFailsWithTheReason) {
  test::TempDir dir;
  std::string error;
  EXPECT_EQ(SessionRecorder::open((dir.path() / "no/such/dir.cast").string(), 0, 0, &error),
            nullptr);
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_EQ(SessionRecorder::open(dir.path().string(), 0, 0, &error), nullptr);  // a directory
  EXPECT_EQ(error, "Is a directory");
}

// The real door on a pty, its caller on CP437, the recording killed mid-animation.
TEST(Recording, HoldsWhatAUtf8CallerIsSentWithThePausesBetween) {
  test::TempDir dir;
  dir.write("zrb-joke.txt", "heading\n____\nOne \xb0\xb1\xb2 line\n\"Two\" \\ lines\n");
  const fs::path cast = dir.path() / "run.cast";
  constexpr int kLinePause = 20, kFramePause = 5;
  test::DoorSpawn spawn;
  spawn.args = {"--charset", "cp437", "--dir", dir.path().string(), "--record", cast.string()};
  spawn.args.insert(spawn.args.end(),
                    {"1", std::to_string(kLinePause), std::to_string(kFramePause)});
  auto door = test::DoorProcess::onPty(spawn);
  door->readUntil("N0W", kRunDeadline);
  const std::string sent = door->output();
  door.reset();  // killed mid-animation, as a board might
  ASSERT_NE(sent.find("N0W"), std::string::npos) << "no whole animation cycle";

  std::vector<testing::CastEvent> events;
  ASSERT_TRUE(testing::readCastEvents(slurp(cast), &events)) << "not a playable recording";
  std::string recorded;
  for (const auto& event : events) recorded += event.text;
  std::string asUtf8;
  appendCp437AsUtf8(asUtf8, sent);
  // The recording is written as each write to the caller starts, so it may run ahead.
  ASSERT_GE(recorded.size(), asUtf8.size());
  EXPECT_EQ(recorded.substr(0, asUtf8.size()), asUtf8);
  EXPECT_NE(sent.find("\xb0\xb1\xb2"), std::string::npos) << "the caller's own CP437 changed";

  // Six fade steps, then the frames: each event comes after the pause before it.
  ASSERT_GE(events.size(), 6u + 73u);  // "N0W" first shows in frame 73
  for (size_t i = 1; i < events.size(); ++i) {
    const int pause = i <= 6 ? kLinePause : kFramePause;
    EXPECT_GE(events[i].seconds - events[i - 1].seconds, (pause - 1) / 1000.0) << "event " << i;
  }
  testing::VtScreen screen;
  for (size_t i = 0; i < 6; ++i) screen.feed(events[i].text);
  // Centred at 40 - 13 / 2 + 1 and 40 - 14 / 2 + 1, with the block still at column 1.
  EXPECT_EQ(screen.rowText(2), "\xe2\x96\x88" + std::string(33, ' ') +
                                   "One \xe2\x96\x91\xe2\x96\x92\xe2\x96\x93 line" +
                                   std::string(34, ' '));
  EXPECT_EQ(screen.rowText(3), std::string(33, ' ') + "\"Two\" \\ lines" + std::string(34, ' '));
}

TEST(Recording, AFileThatCannotBeWrittenStopsTheDoorBeforeItDraws) {
  test::TempDir dir;
  test::DoorSpawn spawn;
  spawn.args = {"--record", (dir.path() / "missing" / "run.cast").string(), "1", "0", "0"};
  auto door = test::DoorProcess::onPty(spawn);
  const auto end = door->waitExit(kRunDeadline);
  EXPECT_EQ(end ? end->code : -1, 2);
  const std::string& sent = door->output();
  EXPECT_EQ(sent, "gagspinner: cannot record to " + (dir.path() / "missing/run.cast").string() +
                      ": No such file or directory\r\n");
}

}  // namespace
}  // namespace gag

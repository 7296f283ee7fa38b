// --record on the real door: the file plays back what the caller was sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door_process.h"
#include "text_checks.h"
#include "vterm_screen.h"
#include "wire/charset.h"

namespace gag {
namespace {

namespace fs = std::filesystem;

// Only a guard against a hung door; a healthy run takes well under a second.
constexpr test::Ms kRunDeadline{20000};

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

  std::vector<test::CastEvent> events;
  ASSERT_TRUE(test::readCastEvents(test::slurp(cast), &events)) << "not a playable recording";
  std::string recorded;
  for (const auto& event : events) recorded += event.text;
  std::string asUtf8;
  appendCp437AsUtf8(asUtf8, sent);
  // The recording is written as each write to the caller starts, so it may run ahead.
  ASSERT_GE(recorded.size(), asUtf8.size());
  EXPECT_EQ(recorded.substr(0, asUtf8.size()), asUtf8);
  EXPECT_NE(sent.find("\xb0\xb1\xb2"), std::string::npos) << "the caller's own CP437 changed";

  // Six fade steps, each after the pause before it; then the frames, each due a pause after
  // the one before was due, counted from the first.
  ASSERT_GE(events.size(), 6u + 73u);  // "N0W" first shows in frame 73
  for (size_t i = 1; i <= 6; ++i) {
    EXPECT_GE(events[i].seconds - events[i - 1].seconds, (kLinePause - 1) / 1000.0) << i;
  }
  for (size_t i = 7; i < events.size(); ++i) {
    const double due = static_cast<double>(i - 6) * kFramePause;
    EXPECT_GE(events[i].seconds - events[6].seconds, (due - 1) / 1000.0) << "event " << i;
  }
  test::VtScreen screen;
  for (size_t i = 0; i < 6; ++i) screen.feed(events[i].text);
  // Centred at 40 - 13 / 2 + 1 and 40 - 14 / 2 + 1, with the block still at column 1.
  EXPECT_EQ(screen.rowText(2), "\xe2\x96\x88" + std::string(33, ' ') +
                                   "One \xe2\x96\x91\xe2\x96\x92\xe2\x96\x93 line" +
                                   std::string(34, ' '));
  EXPECT_EQ(screen.rowText(3), std::string(33, ' ') + "\"Two\" \\ lines" + std::string(34, ' '));
}

// A caller on a code page: the recording holds what that caller saw, decoded from its code page,
// not the joke file's text.
TEST(Recording, HoldsWhatACodePageCallerSaw) {
  test::TempDir dir;
  // "Привет œ é 中" in UTF-8: KOI8-R has the Cyrillic, not œ, é or 中.
  dir.write("zrb-joke.txt",
            "_\n\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xc5\x93 \xc3\xa9 \xe4\xb8\xad\n");
  const fs::path cast = dir.path() / "run.cast";
  test::DoorSpawn spawn;
  spawn.args = {"--charset", "koi8-r", "--dir", dir.path().string(), "--record", cast.string(),
                "1", "0", "0"};
  auto door = test::DoorProcess::onPty(spawn);
  door->readUntil(test::kFrameAt, kRunDeadline);
  const std::string sent = door->output();
  door.reset();
  EXPECT_NE(sent.find("\xf0\xd2\xc9\xd7\xc5\xd4 oe e ?"), std::string::npos) << "not in KOI8-R";
  std::vector<test::CastEvent> events;
  ASSERT_TRUE(test::readCastEvents(test::slurp(cast), &events));
  std::string recorded;
  for (const auto& event : events) recorded += event.text;
  EXPECT_NE(recorded.find("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 oe e ?"),
            std::string::npos);
  EXPECT_EQ(recorded.find("\xc5\x93"), std::string::npos) << "the file's text, not the caller's";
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

// Envy runs doors on a 24-row pty: the recording is as tall as the caller's screen.
TEST(Recording, HeaderHasTheCallersRows) {
  for (const int rows : {24, 25, 50}) {
    SCOPED_TRACE(rows);
    test::TempDir dir;
    dir.write("zrb-joke.txt", "_____\nA joke.\n");
    const fs::path cast = dir.path() / "run.cast";
    test::DoorSpawn spawn;
    spawn.program = "/bin/sh";
    spawn.args = {"-c", "stty rows " + std::to_string(rows) + " cols 80 && exec \"$0\" \"$@\""};
    for (const std::string& word : test::doorCommand()) spawn.args.push_back(word);
    spawn.args.insert(spawn.args.end(),
                      {"--dir", dir.path().string(), "--record", cast.string(), "1", "0", "0"});
    auto door = test::DoorProcess::onPty(spawn);
    ASSERT_TRUE(door->readUntil(test::kFrameAt, kRunDeadline));
    door->send("\r");
    ASSERT_TRUE(door->waitExit(kRunDeadline));
    const std::string header = test::slurp(cast).substr(0, test::slurp(cast).find('\n'));
    EXPECT_NE(header.find("\"width\": 80, \"height\": " + std::to_string(rows) + ","),
              std::string::npos)
        << header;
  }
}

}  // namespace
}  // namespace gag

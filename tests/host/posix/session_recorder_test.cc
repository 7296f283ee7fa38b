#include "host/posix/session_recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"
#include "wire/asciicast.h"

namespace gag {
namespace {

namespace fs = std::filesystem;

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
  EXPECT_EQ(test::slurp(file), asciicastHeader(836697600) +
                                   "[0.250, \"o\", \"\\u001b[H\\u001b[2J\\u001b[0;44m\xe2\x96\x88"
                                   "\\u000d\\u000ax\\u000d\"]\n"
                                   "[1.000, \"o\", \"\\u000aA\"]\n");
}

TEST(SessionRecorder, ResizeRewritesTheHeaderOnlyBeforeTheFirstEvent) {
  test::TempDir dir;
  const fs::path file = dir.path() / "run.cast";
  std::string error;
  auto recorder = SessionRecorder::open(file.string(), 836697600, 0, &error, 25);
  ASSERT_NE(recorder, nullptr) << error;
  recorder->resize(40);
  EXPECT_EQ(test::slurp(file), asciicastHeader(836697600, 40));
  recorder->take("A");
  recorder->flush(10);
  recorder->resize(12);  // too late: a player has the first screen already
  EXPECT_EQ(test::slurp(file), asciicastHeader(836697600, 40) + asciicastEvent(10, "A"));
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

}  // namespace
}  // namespace gag

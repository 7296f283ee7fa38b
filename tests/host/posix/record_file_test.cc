/*
 * Exercises createRecordFile and the object it returns on a real directory, regular file and FIFO.
 * A regular file can be cut back and written on from there, while a FIFO write is limited by the
 * wait it is given. Failures to open come back as a null pointer with the system's reason in the
 * error string.
 */
#include "host/posix/record_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "test_support.h"

namespace gag {
namespace {

TEST(RecordFile, CreateFailsWithTheReason) {
  test::TempDir dir;
  std::string error;
  EXPECT_EQ(createRecordFile((dir.path() / "no/such/dir.cast").string(), &error), nullptr);
  EXPECT_EQ(error, "No such file or directory");
  // The error string still holds the first reason, so this call has to replace it.
  EXPECT_EQ(createRecordFile(dir.path().string(), &error), nullptr);  // a directory
  EXPECT_EQ(error, "Is a directory");
}

TEST(RecordFile, ARegularFileIsEmptiedWrittenAndCutBack) {
  test::TempDir dir;
  const auto path = dir.write("run.cast", "what an earlier run left");
  std::string error;
  auto file = createRecordFile(path.string(), &error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_TRUE(file->isRegular());
  EXPECT_EQ(test::slurp(path), "");
  // "header\n" is 7 bytes and "event\n" is 6, which gives 13; cutting to 7 therefore leaves just
  // the header line.
  EXPECT_EQ(file->write("header\nevent\n", 0).count, 13u);
  ASSERT_TRUE(file->cutTo(7));
  // The write must land at byte 7. A write position left at 13 would leave a gap of six zero bytes
  // before "next".
  EXPECT_EQ(file->write("next\n", 0).count, 5u);
  EXPECT_EQ(test::slurp(path), "header\nnext\n");
}

// A FIFO whose reader never reads: the write waits its time, then comes back short with no
// error, which the recorder takes as a reader who stopped.
TEST(RecordFile, AFifoThatStaysFullIsWaitedForItsTimeOnly) {
  test::TempDir dir;
  const auto path = dir.path() / "run.fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // The reading end is opened before the file under test, because opening a FIFO for writing
  // without a reader blocks or fails. O_NONBLOCK lets this open return although there is no writer
  // yet.
  test::UniqueFd reader(test::checked(open(path.c_str(), O_RDONLY | O_NONBLOCK), "open"));
  std::string error;
  auto file = createRecordFile(path.string(), &error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_FALSE(file->isRegular());
  const std::string lots(1 << 20, 'x');
  const auto from = std::chrono::steady_clock::now();
  const RecordFile::Written wrote = file->write(lots, 200);
  const auto took = std::chrono::steady_clock::now() - from;
  EXPECT_LT(wrote.count, lots.size());
  EXPECT_EQ(wrote.error, "");
  EXPECT_GE(took, std::chrono::milliseconds(190));
}

}  // namespace
}  // namespace gag

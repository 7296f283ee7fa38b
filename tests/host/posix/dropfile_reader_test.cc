/*
 * Runs readDropFile on real files in a temporary directory and compares what it returns, either a
 * parsed drop file or the exact error text. The path may name a directory, which is searched for a
 * known drop file name, or a file, which is read directly. The fixture gives each test a directory
 * of its own, and files written earlier in a test stay there for its later calls.
 */
#include "host/dropfile_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "drop_file_text.h"
#include "test_support.h"

namespace gag {
namespace {

using test::door32;
using test::doorSys;
using test::padTo;

class DropFileRead : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& content) { temp_.write(name, content); }

  test::TempDir temp_;
  const std::filesystem::path& dir_ = temp_.path();
};

TEST_F(DropFileRead, FindsEitherNameInAnyCaseAndPrefersDoor32) {
  write("DOOR.SYS", doorSys());
  DropFileResult result = readDropFile(dir_.string());
  // An assertion rather than an expectation, so that a failed read ends the test before drop is
  // dereferenced.
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.drop->format, DropFormat::kDoorSys);

  // DOOR.SYS is still in the directory, so this read has to choose between the two formats.
  write("Door32.Sys", door32());
  result = readDropFile(dir_.string());
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.drop->format, DropFormat::kDoor32);

  // A plain file path is read whatever it is called.
  write("node1.txt", doorSys({{1, "COM0:SOCKET9"}}));
  result = readDropFile((dir_ / "node1.txt").string());
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.drop->handle, 9);
}

TEST_F(DropFileRead, MessagesNameTheFileFoundInTheDirectory) {
  // The message must carry the spelling found on disk, door32.SYS, and not the lower-case name the
  // search is described by.
  write("door32.SYS", door32({{2, "x"}}));
  EXPECT_EQ(readDropFile(dir_.string()).error, "gagspinner: drop file " +
                                                   (dir_ / "door32.SYS").string() +
                                                   ": line 2 (comm handle) is not a number");
}

TEST_F(DropFileRead, DirectoryWithoutADropFile) {
  // Both entries are near misses: one name merely starts with door32.sys, and the other matches in
  // full but belongs to a directory.
  write("door32.sys.bak", door32());
  std::filesystem::create_directory(dir_ / "door.sys");
  EXPECT_EQ(readDropFile(dir_.string()).error,
            "gagspinner: drop file " + dir_.string() +
                ": is a directory with no door32.sys or door.sys in it");
}

TEST_F(DropFileRead, UnreadableOversizedAndSpecialFiles) {
  const std::string missing = (dir_ / "missing.sys").string();
  EXPECT_EQ(readDropFile(missing).error,
            "gagspinner: drop file " + missing + ": cannot be read: No such file or directory");

  write("big.sys", padTo(door32(), 1024 * 1024));
  EXPECT_EQ(
      readDropFile((dir_ / "big.sys").string()).error,
      "gagspinner: drop file " + (dir_ / "big.sys").string() + ": is too large (over 64 KiB)");

  // A FIFO with no writer must not hang the door.
  const std::string fifo = (dir_ / "fifo.sys").string();
  // A blocking open of a FIFO for reading waits until a writer turns up, so a regression here
  // would show as a hung test and not as a failed expectation.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(readDropFile(fifo).error, "gagspinner: drop file " + fifo + ": is not a regular file");
}

}  // namespace
}  // namespace gag

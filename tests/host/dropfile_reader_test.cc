#include "host/dropfile_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "drop_file_text.h"
#include "temp_dir.h"

namespace gag {
namespace {

using test::kGapDoorSys;
using test::kMysticDoor32;
using test::kWwivDoor32;
using test::kWwivDoorSys;
using test::padTo;

class DropFileRead : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& content) { temp_.write(name, content); }

  test::TempDir temp_;
  const std::filesystem::path& dir_ = temp_.path();
};

TEST_F(DropFileRead, FindsEitherNameInAnyCaseAndPrefersDoor32) {
  write("DOOR.SYS", kGapDoorSys.text());
  DropFileResult result = readDropFile(dir_.string());
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.drop->format, DropFormat::kDoorSys);

  write("Door32.Sys", kMysticDoor32.text());
  result = readDropFile(dir_.string());
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.drop->format, DropFormat::kDoor32);

  // A plain file path is read whatever it is called.
  write("node1.txt", kGapDoorSys.text({{1, "COM0:SOCKET9"}}));
  result = readDropFile((dir_ / "node1.txt").string());
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.drop->handle, 9);
}

TEST_F(DropFileRead, MessagesNameTheFileFoundInTheDirectory) {
  write("door32.SYS", kMysticDoor32.text({{2, "x"}}));
  EXPECT_EQ(readDropFile(dir_.string()).error, "gagspinner: drop file " +
                                                   (dir_ / "door32.SYS").string() +
                                                   ": line 2 (comm handle) is not a number");
}

TEST_F(DropFileRead, DirectoryWithoutADropFile) {
  write("door32.sys.bak", kMysticDoor32.text());
  std::filesystem::create_directory(dir_ / "door.sys");
  EXPECT_EQ(readDropFile(dir_.string()).error,
            "gagspinner: drop file " + dir_.string() +
                ": is a directory with no door32.sys or door.sys in it");
}

TEST_F(DropFileRead, UnreadableOversizedAndSpecialFiles) {
  const std::string missing = (dir_ / "missing.sys").string();
  EXPECT_EQ(readDropFile(missing).error,
            "gagspinner: drop file " + missing + ": cannot be read: No such file or directory");

  write("big.sys", padTo(kMysticDoor32.text(), 1024 * 1024));
  EXPECT_EQ(
      readDropFile((dir_ / "big.sys").string()).error,
      "gagspinner: drop file " + (dir_ / "big.sys").string() + ": is too large (over 64 KiB)");

#ifndef _WIN32
  // A FIFO with no writer must not hang the door.
  const std::string fifo = (dir_ / "fifo.sys").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(readDropFile(fifo).error, "gagspinner: drop file " + fifo + ": is not a regular file");
#endif
}

// WWIV writes DOOR32.SYS and DOOR.SYS for each run; the DOOR.SYS minutes are believed
// over the DOOR32.SYS seconds only when both files are of the same run.
struct WitnessCase {
  const char* name;
  std::string door32;
  std::string doorSys;  // empty: no DOOR.SYS beside it
  time_t doorSysAge;    // how much older DOOR.SYS is, in seconds
  int minutes;
};

void PrintTo(const WitnessCase& c, std::ostream* os) { *os << c.name; }

class DropFileWitness : public ::testing::TestWithParam<WitnessCase> {};

TEST_P(DropFileWitness, DoorSysOfTheSameRunGivesTheMinutes) {
  const WitnessCase& c = GetParam();
  test::TempDir temp;
  const std::filesystem::path door32 = temp.write("door32.sys", c.door32);
  if (!c.doorSys.empty()) {
    const std::filesystem::path doorSysPath = temp.write("DOOR.SYS", c.doorSys);
    const auto written = std::filesystem::last_write_time(doorSysPath);
    std::filesystem::last_write_time(doorSysPath, written - std::chrono::seconds(c.doorSysAge));
  }
  for (const std::filesystem::path& named : {temp.path(), door32}) {
    DropFileResult result = readDropFile(named.string());
    ASSERT_EQ(result.error, "") << named;
    EXPECT_EQ(result.drop->format, DropFormat::kDoor32) << named;
    EXPECT_EQ(result.drop->minutesLeft, c.minutes) << named;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DropFileWitness,
    ::testing::Values(WitnessCase{"WwivAlone", kWwivDoor32.text(), "", 0, 253},
                      WitnessCase{"WwivWithItsDoorSys", kWwivDoor32.text({{9, "15180"}}),
                                  kWwivDoorSys.text({{18, "15120"}, {19, "252"}}), 0, 252},
                      WitnessCase{"DoorSysNoTimeLeft", kWwivDoor32.text({{9, "60"}}),
                                  kWwivDoorSys.text({{18, "0"}, {19, "0"}}), 1, 0},
                      WitnessCase{"DoorSysOfAnotherNode", kWwivDoor32.text(),
                                  kGapDoorSys.text({{1, "COM1"}, {4, "2"}, {19, "9"}}), 0, 253},
                      WitnessCase{"DoorSysFromAnEarlierCall", kWwivDoor32.text(),
                                  kWwivDoorSys.text({{18, "600"}, {19, "10"}}), 3600, 253},
                      WitnessCase{"DoorSysUnreadable", kWwivDoor32.text(), "garbage\n", 0, 253},
                      WitnessCase{"OtherBoardKeepsItsOwnMinutes", kMysticDoor32.text({{11, "1"}}),
                                  kWwivDoorSys.text({{18, "600"}, {19, "10"}}), 0, 45}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace gag

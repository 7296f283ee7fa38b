#include "host/dropfile_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "drop_file_text.h"
#include "launch/dropfile_formats.h"
#include "temp_dir.h"

namespace gag {
namespace {

using test::exitinfoBbs;
using test::kGapDoorSys;
using test::kMagickaDorinfo;
using test::kMysticDoor32;
using test::kSynchronetCallinfo;
using test::kSynchronetDorinfo;
using test::kWwivChainTxt;
using test::kWwivDoor32;
using test::kWwivDoorSys;
using test::padTo;

class DropFileRead : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& content) { temp_.write(name, content); }

  test::TempDir temp_;
  // Refers into temp_, so it must stay declared after it: members are initialised in the order
  // they are declared.
  const std::filesystem::path& dir_ = temp_.path();
};

TEST_F(DropFileRead, FindsEitherNameInAnyCaseAndPrefersDoor32) {
  write("DOOR.SYS", kGapDoorSys.text());
  DropFileResult result = readDropFile(dir_.string());
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.drop->format, DropFormat::kDoorSys);

  // The DOOR.SYS from the first step is still there, so this read shows the preference and not
  // just another name being found.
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

// Magicka writes door32.sys, door.sys and dorinfo1.def into node<N>/ for every door.
TEST_F(DropFileRead, MagickasNodeDirectoryGivesItsDoor32) {
  write("door32.sys", kMysticDoor32.text({{4, "Magicka 0.13"}, {11, "1"}}));
  write("door.sys", kGapDoorSys.text({{4, "1"}}));
  write("dorinfo1.def", kMagickaDorinfo.text());
  const DropFileResult result = readDropFile(dir_.string());
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.drop->format, DropFormat::kDoor32);
  EXPECT_EQ(result.drop->board, "Magicka 0.13");
}

// With a file of every format in the directory, taking away the one picked each time
// walks the documented order to the end.
TEST_F(DropFileRead, DirectoryPicksInTheDocumentedOrder) {
  // Each format of the table as a board writes it, every other name in lower case as boards
  // write them too.
  std::vector<std::string> names;
  for (const DropFormatRow& row : dropFormats()) {
    auto [name, content] = test::dropFileSample(row.format);
    if (names.size() % 2 == 1) {
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    write(name, content);
    names.push_back(name);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const DropFileResult result = readDropFile(dir_.string());
    ASSERT_EQ(result.error, "") << names[i];
    EXPECT_EQ(dropFormatName(result.drop->format), dropFormats()[i].name);
    std::filesystem::remove(dir_ / names[i]);
  }
}

TEST_F(DropFileRead, DorinfoReadsTheNodeFromItsName) {
  write("DORINFO3.DEF", kMagickaDorinfo.text());
  write("DORINFO1.DEF", kMagickaDorinfo.text());
  DropFileResult named = readDropFile((dir_ / "DORINFO3.DEF").string());
  ASSERT_EQ(named.error, "");
  EXPECT_EQ(named.drop->node, 3);
  // Of two written together, the first by name.
  const auto written = std::filesystem::last_write_time(dir_ / "DORINFO1.DEF");
  std::filesystem::last_write_time(dir_ / "DORINFO3.DEF", written);
  DropFileResult found = readDropFile(dir_.string());
  ASSERT_EQ(found.error, "");
  EXPECT_EQ(found.drop->node, 1);
}

// A board's node folder as it is left: this run's files, written just now, beside those of
// earlier doors; ages in seconds.
struct FolderFile {
  std::string name;
  std::string content;
  int ageSeconds;
};

struct FolderCase {
  const char* name;
  std::vector<FolderFile> files;
  std::string read;            // the file -D DIR reads
  std::optional<int> node;     // the node it gives
  std::optional<int> minutes;  // the time left it gives
  std::size_t warnings;        // how many warnings it gives
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class DropFolder : public ::testing::TestWithParam<FolderCase> {};

constexpr int kHour = 3600;

TEST_P(DropFolder, ReadsThisRunsFile) {
  const FolderCase& c = GetParam();
  test::TempDir temp;
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const FolderFile& f : c.files) {
    const std::filesystem::path path = temp.write(f.name, f.content);
    std::filesystem::last_write_time(path, now - std::chrono::seconds(f.ageSeconds));
  }
  const DropFileResult result = readDropFile(temp.path().string());
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(std::filesystem::path(result.source).filename().string(), c.read);
  EXPECT_EQ(result.drop->node, c.node);
  EXPECT_EQ(result.drop->minutesLeft, c.minutes);
  EXPECT_EQ(result.warnings.size(), c.warnings);
  // Every drop file there is listed for --explain, newest first, and the one read is marked.
  ASSERT_EQ(result.seen.size(), c.files.size());
  for (std::size_t i = 1; i < result.seen.size(); ++i) {
    EXPECT_LE(result.seen[i - 1].ageSeconds, result.seen[i].ageSeconds);
  }
  ASSERT_TRUE(result.chosen.has_value());
  EXPECT_EQ(result.seen[*result.chosen].name, c.read);
  EXPECT_FALSE(result.chosenWhy.empty());
}

const std::string kSbbsExitinfo = exitinfoBbs(903, "JANE CALLER", 38400, true, 240);

INSTANTIATE_TEST_SUITE_P(
    Boards, DropFolder,
    ::testing::Values(
        // Synchronet's node 16 running a DORINFO door: DORINFO10.DEF and EXITINFO.BBS (the
        // time per call, 240) written together; the DORINFO file gives node and time left.
        FolderCase{"SynchronetNodeSixteen",
                   {{"DORINFO10.DEF", kSynchronetDorinfo.text(), 1},
                    {"EXITINFO.BBS", kSbbsExitinfo, 1}},
                   "DORINFO10.DEF",
                   16,
                   93,
                   0},
        // Its folder after a DOOR32 door an hour earlier: the old file is not this run's.
        FolderCase{"SynchronetWithAnOlderDoor32",
                   {{"DORINFO10.DEF", kSynchronetDorinfo.text(), 2},
                    {"EXITINFO.BBS", kSbbsExitinfo, 2},
                    {"DOOR32.SYS", kMysticDoor32.text({{11, "16"}}), kHour}},
                   "DORINFO10.DEF",
                   16,
                   93,
                   0},
        // A CALLINFO door given the folder where a DORINFO door of node 1 ran yesterday.
        FolderCase{"FreshCallinfoBesideAStaleDorinfo",
                   {{"DORINFO1.DEF", kMagickaDorinfo.text(), 30 * kHour},
                    {"CALLINFO.BBS", kSynchronetCallinfo.text({{35, "12"}}), 3}},
                   "CALLINFO.BBS",
                   12,
                   45,
                   0},
        // Maximus' task 12 writes dorinfo12.def alone: decimal.
        FolderCase{"MaximusTaskTwelve",
                   {{"dorinfo12.def", kMagickaDorinfo.text(), 0}},
                   "dorinfo12.def",
                   12,
                   45,
                   0},
        // An EXITINFO.BBS of another run does not make a decimal name hexadecimal.
        FolderCase{"MaximusBesideAnOldExitinfo",
                   {{"dorinfo12.def", kMagickaDorinfo.text(), 0},
                    {"exitinfo.bbs", kSbbsExitinfo, 2 * kHour}},
                   "dorinfo12.def",
                   12,
                   45,
                   0},
        // WWIV writes its whole set at once: the table orders them.
        FolderCase{"WwivsSetWrittenTogether",
                   {{"chain.txt", kWwivChainTxt.text(), 0},
                    {"door.sys", kWwivDoorSys.text(), 0},
                    {"dorinfo1.def", kMagickaDorinfo.text(), 1},
                    {"door32.sys", kWwivDoor32.text(), 1}},
                   "door32.sys",
                   1,
                   253,
                   0},
        // The only file there, written two days ago: read, and said to be stale.
        FolderCase{"OnlyAStaleFile",
                   {{"DOOR32.SYS", kMysticDoor32.text(), 48 * kHour}},
                   "DOOR32.SYS",
                   3,
                   45,
                   1}),
    [](const auto& test) { return std::string(test.param.name); });

// A file named on the command line is read whatever is beside it; a fresher one there is the
// sysop's warning, and an EXITINFO.BBS written with it still says how its name reads.
TEST_F(DropFileRead, FileNamedBesideFresherOnes) {
  const auto now = std::filesystem::file_time_type::clock::now();
  const std::filesystem::path old = temp_.write("DORINFO1.DEF", kMagickaDorinfo.text());
  std::filesystem::last_write_time(old, now - std::chrono::seconds(5 * kHour));
  write("DORINFO10.DEF", kSynchronetDorinfo.text());
  write("EXITINFO.BBS", kSbbsExitinfo);

  const DropFileResult stale = readDropFile(old.string());
  ASSERT_EQ(stale.error, "");
  EXPECT_EQ(stale.drop->node, 1);
  EXPECT_EQ(stale.seen.size(), 3u);
  EXPECT_EQ(stale.chosenWhy, "");
  ASSERT_EQ(stale.warnings.size(), 1u);
  EXPECT_NE(stale.warnings[0].find("DORINFO1.DEF is 5 h"), std::string::npos) << stale.warnings[0];

  const DropFileResult fresh = readDropFile((dir_ / "DORINFO10.DEF").string());
  ASSERT_EQ(fresh.error, "");
  EXPECT_EQ(fresh.drop->node, 16);
  EXPECT_TRUE(fresh.warnings.empty());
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
  const std::string error = readDropFile(dir_.string()).error;
  EXPECT_TRUE(error.starts_with("gagspinner: drop file " + dir_.string() +
                                ": is a directory with no DOOR32.SYS, DOOR.SYS, "))
      << error;
  EXPECT_TRUE(error.ends_with(" in it (in any case)")) << error;
  for (const DropFormatRow& row : dropFormats()) {
    EXPECT_NE(error.find(row.name), std::string::npos) << "names every format: " << error;
  }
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
  // Opening a FIFO for reading normally blocks until a writer opens it, and none does here, so a
  // plain open would leave the test stuck.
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
  // Taken off the file's own write time, so the case does not depend on how fast the two files are
  // written.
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
  // Naming the file itself must give the same minutes as naming its directory, so the DOOR.SYS
  // beside it is looked up both ways.
  for (const std::filesystem::path& named : {temp.path(), door32}) {
    DropFileResult result = readDropFile(named.string());
    ASSERT_EQ(result.error, "") << named;
    EXPECT_EQ(result.drop->format, DropFormat::kDoor32) << named;
    EXPECT_EQ(result.drop->minutesLeft, c.minutes) << named;
  }
}

// The seconds 15180 make 253 minutes and the DOOR.SYS says 252, so 252 shows which file was
// believed. A file one second older still counts as the same run, and its 0 minutes are taken as
// they are; one 3600 seconds older is passed over. A DOOR.SYS that cannot be parsed is ignored
// without an error, leaving 253. The Mystic sample keeps its 45 even beside a DOOR.SYS of the same
// age saying 10.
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

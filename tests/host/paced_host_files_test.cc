// The joke file as every platform's host reads it (PacedHost): the same pieces, the same
// file it cannot read read as empty, and the count's marks kept for the read that shows a joke.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/paced_host.h"
#include "temp_dir.h"

namespace gag {
namespace {

// A host with no caller: only its file operations are used.
class FileHost : public PacedHost {
 public:
  FileHost() : PacedHost(DoorSetup{}, nullptr) {}
  int run(const Door&, const EndWork&) override { return 0; }
  std::size_t marks() const { return separatorIndex_.count; }

 private:
  Millis nowMs() const override { return 0; }
  bool writeUntil(Millis) override { return true; }
  void pumpInput(Millis) override {}
  void checkStops() override {}
  void holdNotice() override {}
  bool localScreen() const override { return false; }
  ScreenExtent terminalExtent() const override { return {}; }
};

std::string manyJokes(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += "_____\nJoke " + std::to_string(i) + " goes on for a line or so of text.\n";
  }
  return text;
}

TEST(PacedHostFiles, TheCountLeavesMarksTheSecondPassStartsFrom) {
  test::TempDir dir;
  const std::string path = dir.write("zrb-joke.txt", manyJokes(20000)).string();
  FileHost host;
  char piece[kPieceBytes];
  const TextHandle counting = host.hostOpenText(path.c_str(), "r");
  ASSERT_NE(counting, kNoTextFile);
  EXPECT_EQ(host.hostSkipToSeparator(piece, 77, counting, INT32_MAX, true), 20000);
  host.hostCloseText(counting);
  EXPECT_GT(host.marks(), 1u) << "the count of a file of megabytes leaves marks";
  const TextHandle showing = host.hostOpenText(path.c_str(), "r");
  EXPECT_EQ(host.hostSkipToSeparator(piece, 77, showing, 19999, true), 19999);
  ASSERT_NE(host.hostReadLine(piece, 77, showing), nullptr);
  EXPECT_STREQ(piece, "Joke 19999 goes on for a line or so of text.\n");
  host.hostCloseText(showing);
}

TEST(PacedHostFiles, AFileThatCannotBeReadReadsAsEmpty) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.path() / "zrb-joke.txt");
  FileHost host;
  char piece[kPieceBytes];
  for (const std::string& path : {(dir.path() / "none.txt").string(),
                                 (dir.path() / "zrb-joke.txt").string()}) {
    const TextHandle file = host.hostOpenText(path.c_str(), "r");
    EXPECT_EQ(file, kNoTextFile) << path;
    EXPECT_EQ(host.hostReadLine(piece, 77, file), nullptr);
    EXPECT_EQ(host.hostSkipToSeparator(piece, 77, file, 5, true), 0);
    host.hostCloseText(file);
  }
}

}  // namespace
}  // namespace gag

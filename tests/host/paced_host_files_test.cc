// The joke file as every platform's host reads it (PacedHost): the same pieces, the same
// file it cannot read read as empty, and the count's marks kept for the read that shows a joke.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/paced_host.h"
#include "sysop_lines.h"
#include "temp_dir.h"

namespace gag {
namespace {


// A host with no caller: only its file operations are used.
class FileHost : public PacedHost {
 public:
  explicit FileHost(SysopReport* sysop = nullptr) : PacedHost(DoorSetup{}, sysop) {}
  int run(const Door&, const EndWork&) override { return 0; }
  std::size_t marks() const { return separatorIndex_ ? separatorIndex_->count : 0; }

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

// The door reads one file at a time, but the host keeps each open file's reader apart.
TEST(PacedHostFiles, TwoFilesOpenAtOnceEachReadAsItself) {
  test::TempDir dir;
  const std::string one = dir.write("one.txt", "a1\na2\n").string();
  const std::string two = dir.write("two.txt", "b1\nb2\n").string();
  FileHost host;
  char piece[kPieceBytes];
  const TextHandle first = host.hostOpenText(one.c_str(), "r");
  const TextHandle second = host.hostOpenText(two.c_str(), "r");
  std::string read;
  for (const TextHandle file : {first, second, first, second}) {
    ASSERT_NE(host.hostReadLine(piece, 77, file), nullptr);
    read += piece;
  }
  EXPECT_EQ(read, "a1\nb1\na2\nb2\n");
  host.hostCloseText(first);
  host.hostCloseText(second);
}

// The door opens the file twice when it counts the jokes: the sysop hears once that it cannot.
TEST(PacedHostFiles, AFileThatCannotBeReadIsToldOnce) {
  test::TempDir dir;
  ListSink sink;
  SysopReport report(sink, "");
  FileHost host(&report);
  const std::string path = (dir.path() / "zrb-joke.txt").string();
  for (int open = 0; open < 2; ++open) EXPECT_EQ(host.hostOpenText(path.c_str(), "r"), kNoTextFile);
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0].find("gagspinner: cannot read the joke file " + path + ": "), 0u)
      << sink.lines[0];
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

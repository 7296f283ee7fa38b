#include "jokefile/fortune_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace gag::test {
namespace {

namespace fs = std::filesystem;

// What fortune would read of a directory, and a note for each thing a sysop might have meant.
TEST(FortuneDir, TakesTheFilesWithAnIndexAndNotesTheRest) {
  TempDir dir;
  for (const char* name : {"zen", "zen.dat", "art", "art.dat", "readme", ".hidden"}) {
    dir.write(name, "x\n%\n");
  }
  fs::create_directory(dir.path() / "de");
#ifndef _WIN32
  // Debian's second name for each file; wine has no symbolic links to make.
  fs::create_symlink("art", dir.path() / "art.u8");
#endif
  const jokes::FortuneDir found = jokes::fortuneFilesIn(dir.path().string());
  const std::string at = (dir.path() / "").string();  // with the platform's separator
  EXPECT_EQ(found.files, (std::vector<std::string>{at + "art", at + "zen"}));
  ASSERT_EQ(found.notes.size(), 2u) << ::testing::PrintToString(found.notes);
  EXPECT_TRUE(found.notes[0].starts_with(at + "de: a directory, passed over")) << found.notes[0];
  EXPECT_TRUE(found.notes[1].starts_with(at + "readme: no fortune file (no readme.dat index"))
      << found.notes[1];
}

TEST(FortuneDir, ADirectoryThatCannotBeListedIsANote) {
  const jokes::FortuneDir found = jokes::fortuneFilesIn("/nonexistent/fortunes");
  EXPECT_TRUE(found.files.empty());
  ASSERT_EQ(found.notes.size(), 1u);
  EXPECT_TRUE(found.notes[0].starts_with("/nonexistent/fortunes: cannot be read: "));
}

}  // namespace
}  // namespace gag::test

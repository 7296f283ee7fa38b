// A log line cut short on a full disk, taken back out through the Windows
// calls the door uses, under wine or Windows: the disk cannot be filled here,
// so the short append is made by writing part of a line.
#include "host/windows/sysop_log.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"

namespace gag::test {
namespace {

const std::string kEarlier = "2026-12-24T08:00:00Z node=2 caller=\"Earlier\" joke=1/1 end=enter\n";
const std::string kFragment = "2026-12-26T04:02:44Z node=- c";

HANDLE openForAppend(const std::filesystem::path& path) {
  return CreateFileW(path.wstring().c_str(), FILE_APPEND_DATA,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

DWORD append(HANDLE file, const std::string& text) {
  DWORD wrote = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
  return wrote;
}

// The fragment is cut off while it is the file's end; once another node's line follows it, it
// is blanked in place to a line of spaces, and that line stays whole.
TEST(WindowsSysopLog, LineCutShortIsTakenBackOut) {
  TempDir dir;
  const auto log = dir.path() / "door.log";
  dir.write("door.log", kEarlier);
  {
    HANDLE file = openForAppend(log);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_EQ(append(file, kFragment), kFragment.size());
    EXPECT_TRUE(takeBackShortAppend(file, static_cast<DWORD>(kFragment.size())));
    CloseHandle(file);
  }
  EXPECT_EQ(slurp(log), kEarlier) << "cut back to where it began";

  const std::string other = "2026-12-26T04:02:45Z node=3 caller=- joke=1/1 end=enter\n";
  HANDLE file = openForAppend(log);
  HANDLE otherNode = openForAppend(log);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_NE(otherNode, INVALID_HANDLE_VALUE);
  ASSERT_EQ(append(file, kFragment), kFragment.size());
  ASSERT_EQ(append(otherNode, other), other.size());
  EXPECT_TRUE(takeBackShortAppend(file, static_cast<DWORD>(kFragment.size())));
  CloseHandle(otherNode);
  CloseHandle(file);
  EXPECT_EQ(slurp(log), kEarlier + std::string(kFragment.size() - 1, ' ') + "\n" + other);
}

TEST(WindowsSysopLog, NothingWrittenIsNothingToTakeBack) {
  TempDir dir;
  dir.write("door.log", kEarlier);
  HANDLE file = openForAppend(dir.path() / "door.log");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(takeBackShortAppend(file, 0));
  EXPECT_FALSE(takeBackShortAppend(file, 5)) << "more than the handle ever wrote";
  CloseHandle(file);
  EXPECT_EQ(slurp(dir.path() / "door.log"), kEarlier);
}

}  // namespace
}  // namespace gag::test

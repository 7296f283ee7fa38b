// Files the tests make and throw away, on every platform the tests run on
// (here and, built with mingw, under wine).
#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace gag::test {

/// A fresh directory under the system's temp dir, removed with everything in it. With
/// GAG_KEEP_DOOR_LOGS naming a folder, the *.log files in it that the test did not write itself
/// are copied there first (tests/e2e/logs_read_by_stats reads them all).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  /// The directory.
  const std::filesystem::path& path() const { return path_; }
  /// Writes `content` byte for byte to `name` in the directory and gives its path.
  std::filesystem::path write(const std::string& name, std::string_view content) const;

 private:
  std::filesystem::path path_;
  // The names write() made: the test's files, not the door's. Tests write from many threads.
  mutable std::mutex writtenLock_;
  mutable std::set<std::string> written_;
};

/// The whole of the file at `path`, byte for byte; empty when it cannot be read.
std::string slurp(const std::filesystem::path& path);

}  // namespace gag::test

// Files the tests make and throw away, on every platform the tests run on
// (here and, built with mingw, under wine).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace gag::test {

/// A fresh directory under the system's temp dir, removed with everything in it.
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
};

/// The whole of the file at `path`, byte for byte; empty when it cannot be read.
std::string slurp(const std::filesystem::path& path);

}  // namespace gag::test

#include "temp_dir.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace gag::test {

TempDir::TempDir() {
  // mkdtemp is not on Windows: a random name that create_directory made, and nobody else, is
  // just as much ours.
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device entropy;
  std::mt19937_64 pick((static_cast<uint64_t>(entropy()) << 32) ^ entropy());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    name << "gag-test-" << std::hex << pick();
    std::error_code error;
    if (std::filesystem::create_directory(base / name.str(), error)) {
      path_ = base / name.str();
      return;
    }
    // A directory already there gives false with no error, and the loop draws another name. A real
    // error would only repeat, so it is thrown at once.
    if (error) throw std::system_error(error, "creating a directory under " + base.string());
  }
  throw std::runtime_error("no fresh directory name under " + base.string());
}

namespace {

// Copies the logs the door wrote in `dir` to the folder GAG_KEEP_DOOR_LOGS names, each under a
// name of its own, so that one check after every test can read each line any door logged.
void keepDoorLogs(const std::filesystem::path& dir, const std::set<std::string>& written) {
  const char* keep = std::getenv("GAG_KEEP_DOOR_LOGS");
  if (keep == nullptr || *keep == '\0') return;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".log") || written.contains(name)) continue;
    if (!entry.is_regular_file(error)) continue;
    const std::string kept = dir.filename().string() + "-" + name;
    std::filesystem::copy_file(entry.path(), std::filesystem::path(keep) / kept, error);
  }
}

}  // namespace

TempDir::~TempDir() {
  keepDoorLogs(path_, written_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& name, std::string_view content) const {
  const std::filesystem::path file = path_ / name;
  {
    const std::lock_guard<std::mutex> hold(writtenLock_);
    written_.insert(name);
  }
  std::ofstream out(file, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
  return file;
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace gag::test

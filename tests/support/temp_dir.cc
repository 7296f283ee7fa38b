/*
 * Makes a directory for one test, writes and reads files in it, and takes it away again. The
 * constructor either leaves path_ naming a directory it has just created or throws, so the
 * recursive removal in the destructor starts from a directory made here. Files are opened in
 * binary mode both ways, so line ends stay as given on Windows too.
 */
#include "temp_dir.h"

#include <cstdint>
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

TempDir::~TempDir() {
  // With an error_code a failed removal is dropped; an exception leaving a destructor would end
  // the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& name, std::string_view content) const {
  const std::filesystem::path file = path_ / name;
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

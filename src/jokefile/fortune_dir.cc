/*
 * Lists a directory, sorts the paths and sifts them one by one. Each entry leaves at the first
 * check that settles it, so it ends as one file, one note or nothing. Only names and file status
 * are looked at, not contents.
 */
#include "jokefile/fortune_dir.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace gag::jokes {

namespace fs = std::filesystem;

FortuneDir fortuneFilesIn(const std::string& dir) {
  FortuneDir found;
  std::error_code error;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  // A listing that fails midway lands here too, and the paths gathered so far are dropped.
  if (error) {
    found.notes.push_back(dir + ": cannot be read: " + error.message());
    return found;
  }
  // Listing order is unspecified; sorted, NAME precedes NAME.u8, so the plain name is taken.
  std::sort(entries.begin(), entries.end());
  std::vector<fs::path> taken;
  for (const fs::path& entry : entries) {
    const std::string name = entry.filename().string();
    if (name.starts_with(".") || entry.extension() == ".dat") continue;
    const std::string shown = entry.string();
    if (fs::is_directory(entry, error)) {
      found.notes.push_back(shown + ": a directory, passed over (name it to read it too)");
      continue;
    }
    // Compares the files behind the paths, so links match; a failed comparison counts as
    // different.
    const bool sameAsTaken = std::any_of(taken.begin(), taken.end(), [&](const fs::path& file) {
      std::error_code ignored;
      return fs::equivalent(file, entry, ignored);
    });
    if (sameAsTaken) continue;
    if (!fs::is_regular_file(entry, error)) {
      found.notes.push_back(shown + ": not a regular file, passed over");
      continue;
    }
    fs::path index = entry;
    // Appended, not replacing an extension: a.u8 needs a.u8.dat.
    index += ".dat";
    if (!fs::exists(index, error)) {
      found.notes.push_back(shown + ": no fortune file (no " + index.filename().string() +
                            " index beside it, which fortune needs), passed over; name it to "
                            "import it anyway");
      continue;
    }
    taken.push_back(entry);
    found.files.push_back(shown);
  }
  return found;
}

}  // namespace gag::jokes

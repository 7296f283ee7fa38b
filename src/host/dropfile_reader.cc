#include "host/dropfile_reader.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/file_io.h"
#include "launch/dropfile_fields.h"
#include "launch/dropfile_formats.h"
#include "launch/dropfile_quirks.h"

namespace gag {
namespace {

// The drop file a board's directory holds: of the formats it has files of, the one the
// table prefers; of several files of that format (DORINFO1.DEF and DORINFO2.DEF), the first in
// name order, so the pick is stable.
std::optional<std::filesystem::path> findInDirectory(const std::filesystem::path& dir,
                                                     std::error_code& ec) {
  const std::span<const DropFormatRow> formats = dropFormats();
  std::vector<std::optional<std::filesystem::path>> found(formats.size());
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::error_code ignored;
    if (entry.is_directory(ignored)) continue;
    const DropFormatRow* row = dropFormatNamed(entry.path().filename().string());
    if (row == nullptr) continue;
    auto& slot = found[static_cast<std::size_t>(row - formats.data())];
    if (!slot || entry.path() < *slot) slot = entry.path();
  }
  for (const auto& path : found) {
    if (path) return path;
  }
  return std::nullopt;
}

// "DOOR32.SYS, DOOR.SYS or ...", as the sysop would look for them.
std::string formatNamesInWords() {
  std::string words;
  const std::span<const DropFormatRow> formats = dropFormats();
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (i > 0) words += i + 1 == formats.size() ? " or " : ", ";
    words += formats[i].name;
  }
  return words;
}

// Reads and parses one drop file; `written` gets its modification time.
DropFileResult readOne(const std::string& name, time_t* written) {
  // O_NONBLOCK keeps a FIFO left in the drop file's place from hanging the door at open.
  const int fd = ::open(name.c_str(), readOnlyFlags(true));
  if (fd < 0) return dropFileFailure(name, std::string("cannot be read: ") + std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return dropFileFailure(name, "is not a regular file");
  }
  *written = info.st_mtime;
  // One byte past the limit is enough to tell a file that is too large.
  std::string content(kMaxDropFileBytes + 1, '\0');
  std::size_t size = 0;
  while (size < content.size()) {
    const auto got = readSome(fd, content.data() + size, content.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      return dropFileFailure(name, std::string("cannot be read: ") + std::strerror(error));
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  ::close(fd);
  content.resize(size);
  return parseDropFile(content, name);
}

// How far apart two drop files of one run may have been written, in seconds.
constexpr time_t kSameRunSeconds = 60;

// A board whose DOOR32.SYS time needs a quirk to read (WWIV's seconds) also writes a
// DOOR.SYS beside it, whose minutes line needs no guess: when that file is from the same
// run (same node, written within a minute), its minutes are believed instead.
void believeDoorSysMinutes(const std::filesystem::path& door32, time_t door32Written,
                           DropFile& drop) {
  if (drop.format != DropFormat::kDoor32 || door32Quirk(drop.board) == nullptr) return;
  std::error_code ec;
  std::optional<std::filesystem::path> doorSys;
  for (const auto& entry : std::filesystem::directory_iterator(door32.parent_path(), ec)) {
    if (dropFormatNamed(entry.path().filename().string()) == &dropFormatRow(DropFormat::kDoorSys) &&
        (!doorSys || entry.path() < *doorSys)) {
      doorSys = entry.path();
    }
  }
  if (!doorSys) return;
  time_t written = 0;
  const DropFileResult witness = readOne(doorSys->string(), &written);
  if (!witness.drop || witness.drop->format != DropFormat::kDoorSys ||
      witness.drop->node != drop.node || written < door32Written - kSameRunSeconds ||
      written > door32Written + kSameRunSeconds) {
    return;
  }
  drop.minutesLeft = witness.drop->minutesLeft;
}

}  // namespace

DropFileResult readDropFile(const std::string& path) {
  std::filesystem::path file = path;
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    std::optional<std::filesystem::path> found = findInDirectory(file, ec);
    if (ec) return dropFileFailure(path, "cannot be read: " + ec.message());
    if (!found)
      return dropFileFailure(
          path, "is a directory with no " + formatNamesInWords() + " in it (in any case)");
    file = *found;
  }
  time_t written = 0;
  DropFileResult result = readOne(file.string(), &written);
  if (result.drop) believeDoorSysMinutes(file, written, *result.drop);
  result.source = file.string();
  return result;
}

}  // namespace gag

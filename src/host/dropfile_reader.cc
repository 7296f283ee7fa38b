#include "host/dropfile_reader.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "host/file_io.h"
#include "launch/dropfile_choice.h"
#include "launch/dropfile_fields.h"
#include "launch/dropfile_formats.h"
#include "launch/dropfile_quirks.h"

namespace gag {
namespace {

// The drop files a board's folder holds, by their names, newest first (then by name, so the
// order is stable); launch/dropfile_choice says which is the run's.
std::vector<DropFileSeen> listDropFiles(const std::filesystem::path& dir, std::error_code& ec) {
  std::vector<DropFileSeen> seen;
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::error_code failed;
    if (entry.is_directory(failed)) continue;
    const std::string name = entry.path().filename().string();
    const DropFormatRow* row = dropFormatNamed(name);
    if (row == nullptr) continue;
    const auto written = entry.last_write_time(failed);
    if (failed) continue;
    seen.push_back({name, row->format,
                    std::chrono::duration_cast<std::chrono::seconds>(now - written).count()});
  }
  std::sort(seen.begin(), seen.end(), [](const DropFileSeen& a, const DropFileSeen& b) {
    return std::tie(a.ageSeconds, a.name) < std::tie(b.ageSeconds, b.name);
  });
  return seen;
}

// Synchronet writes an EXITINFO.BBS with every DORINFO file; one written together with
// `chosen` tells how to read the DORINFO file's name.
DropContext contextOf(const std::vector<DropFileSeen>& seen, std::size_t chosen) {
  DropContext context;
  for (const DropFileSeen& other : seen) {
    if (other.format == DropFormat::kExitinfo && writtenTogether(other, seen[chosen])) {
      context.exitinfoWrittenWith = true;
    }
  }
  return context;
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
DropFileResult readOne(const std::string& name, time_t* written, const DropContext& context = {}) {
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
  return parseDropFile(content, name, context);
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
  std::vector<DropFileSeen> seen;
  std::optional<std::size_t> chosen;
  std::string why;
  if (std::filesystem::is_directory(file, ec)) {
    seen = listDropFiles(file, ec);
    if (ec) return dropFileFailure(path, "cannot be read: " + ec.message());
    if (seen.empty())
      return dropFileFailure(
          path, "is a directory with no " + formatNamesInWords() + " in it (in any case)");
    const DropFileChoice choice = chooseDropFile(seen);
    chosen = choice.index;
    why = choice.why;
    file /= seen[choice.index].name;
  } else {
    // The files beside one named tell whether it is this run's, and how to read its name.
    const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
    std::error_code ignored;
    seen = listDropFiles(dir, ignored);
    // Its own name, else the same name in another case (Windows finds DOOR32.SYS as door32.sys).
    const std::string name = file.filename().string();
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (seen[i].name == name || (!chosen && upperAscii(seen[i].name) == upperAscii(name))) {
        chosen = i;
      }
    }
  }
  time_t written = 0;
  DropFileResult result = readOne(file.string(), &written, chosen ? contextOf(seen, *chosen)
                                                                  : DropContext{});
  if (result.drop) believeDoorSysMinutes(file, written, *result.drop);
  result.source = file.string();
  if (chosen && result.drop) result.warnings = staleDropFileWarnings(seen, *chosen);
  result.seen = std::move(seen);
  result.chosen = chosen;
  result.chosenWhy = std::move(why);
  return result;
}

}  // namespace gag

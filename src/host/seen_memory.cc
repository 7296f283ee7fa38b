#include "host/seen_memory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "host/file_io.h"

namespace gag {
namespace {

// How often a wait for the lock, or for a replace a reader holds up, looks again.
constexpr int64_t kRetryMs = 10;

// The joke file as it is now: an edited file has another size or time stamp.
SeenJokeFile identify(const std::string& jokePath, int count) {
  SeenJokeFile file;
  file.pathHash = seenPathHash(jokePath);
  file.count = count;
  std::error_code ec;
  const auto size = std::filesystem::file_size(jokePath, ec);
  if (!ec) file.size = static_cast<int64_t>(size);
  const auto modified = std::filesystem::last_write_time(jokePath, ec);
  if (!ec) file.modified = static_cast<int64_t>(modified.time_since_epoch().count());
  return file;
}

}  // namespace

std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit,
                                         std::string* error) {
  // O_NONBLOCK keeps a FIFO in the file's place from holding the door at open.
  const int fd = ::open(path.c_str(), readOnlyFlags(true));
  if (fd < 0) {
    if (errno != ENOENT) *error = std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    *error = "not a regular file";
    return std::nullopt;
  }
  std::string content(limit + 1, '\0');
  std::size_t size = 0;
  while (size < content.size()) {
    const auto got = readSome(fd, content.data() + size, content.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  ::close(fd);
  content.resize(size);
  return content;
}

SeenMemory::SeenMemory(SeenStore& store, std::string path, std::string_view caller, int keep)
    : store_(store), path_(std::move(path)), caller_(seenCallerKey(caller)), keep_(keep) {}

std::vector<int> SeenMemory::recent(const std::string& jokePath, int count) {
  if (caller_.empty() || path_.empty() || count < 2) return {};
  jokeFile_ = identify(jokePath, count);
  // No lock: the file is only ever replaced whole. What cannot be read or trusted now is
  // dealt with under the lock at the end, once.
  std::string ignored;
  const std::optional<std::string> text = readSmallFile(path_, kMaxSeenFileBytes, &ignored);
  if (!text) return {};
  const SeenParse parse = parseSeenFile(*text);
  for (const SeenEntry& entry : parse.entries) {
    if (entry.caller != caller_ || entry.file != *jokeFile_) continue;
    // The newest, fewer than the count, so something is always left to draw.
    const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(keep_),
                                                   static_cast<std::size_t>(count - 1));
    const std::size_t skip = entry.jokes.size() > keep ? entry.jokes.size() - keep : 0;
    return {entry.jokes.begin() + static_cast<std::ptrdiff_t>(skip), entry.jokes.end()};
  }
  return {};
}

void SeenMemory::remember(int joke, EndBudget& budget, SysopReport& report) {
  if (!jokeFile_ || joke < 1 || joke > jokeFile_->count) return;
  std::string error;
  std::unique_ptr<SeenStore::Lock> lock;
  while (!(lock = store_.tryLock(path_ + ".lock", &error)) && error.empty()) {
    if (!budget.pause(kRetryMs)) break;
  }
  if (!lock) {
    report.report(error.empty() ? "the joke memory " + path_ +
                                      " is locked by another run; this run is not remembered"
                                : "cannot lock the joke memory " + path_ + ".lock: " + error);
    return;
  }
  std::optional<std::string> text = readSmallFile(path_, kMaxSeenFileBytes, &error);
  if (!error.empty()) {
    report.report("cannot read the joke memory " + path_ + ": " + error +
                  "; this run is not remembered");
    return;
  }
  SeenParse parse = parseSeenFile(text.value_or(""));
  if (!parse.damage.empty()) {
    // Kept for the sysop to look at, out of the way of every later run.
    const std::string aside = path_ + ".bad";
    if (!store_.replace(path_, aside, &error)) {
      report.report("the joke memory " + path_ + " is damaged (" + parse.damage +
                    ") and cannot be set aside: " + error + "; this run is not remembered");
      return;
    }
    report.report("the joke memory " + path_ + " was damaged (" + parse.damage +
                  "); set aside as " + aside + ", starting afresh");
    parse.entries.clear();
  }

  std::vector<SeenEntry>& entries = parse.entries;
  SeenEntry mine{caller_, *jokeFile_, static_cast<int64_t>(std::time(nullptr)), {}};
  const auto found = std::find_if(entries.begin(), entries.end(), [&](const SeenEntry& e) {
    return e.caller == caller_ && e.file.pathHash == jokeFile_->pathHash;
  });
  if (found != entries.end()) {
    // An edited joke file, or another count, starts the caller afresh.
    if (found->file == *jokeFile_) mine.jokes = found->jokes;
    entries.erase(found);
  }
  std::erase(mine.jokes, joke);
  mine.jokes.push_back(joke);
  const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(keep_), kMaxSeenJokes);
  if (mine.jokes.size() > keep) {
    mine.jokes.erase(mine.jokes.begin(),
                     mine.jokes.end() - static_cast<std::ptrdiff_t>(keep));
  }
  // The newest last; past the limit the callers not seen for longest go.
  entries.push_back(std::move(mine));
  if (entries.size() > kMaxSeenCallers) {
    entries.erase(entries.begin(),
                  entries.end() - static_cast<std::ptrdiff_t>(kMaxSeenCallers));
  }

  const std::string fresh = path_ + ".new";
  if (!store_.writeWhole(fresh, formatSeenFile(entries), &error)) {
    report.report("cannot write the joke memory " + fresh + ": " + error);
    return;
  }
  while (!store_.replace(fresh, path_, &error)) {
    if (!budget.pause(kRetryMs)) {
      report.report("cannot replace the joke memory " + path_ + ": " + error);
      return;
    }
  }
}

}  // namespace gag

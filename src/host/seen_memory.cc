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

// Adds to `into` the entries of `from` it lacks, or holds from an earlier run, keeping the
// oldest run first.
void addCarried(const std::vector<SeenEntry>& from, std::vector<SeenEntry>& into) {
  if (from.empty()) return;
  for (const SeenEntry& entry : from) {
    const auto same = std::find_if(into.begin(), into.end(), [&](const SeenEntry& e) {
      return e.caller == entry.caller && e.file.pathHash == entry.file.pathHash;
    });
    if (same == into.end()) {
      into.push_back(entry);
    } else if (same->lastRun < entry.lastRun) {
      *same = entry;
    }
  }
  std::stable_sort(into.begin(), into.end(), [](const SeenEntry& a, const SeenEntry& b) {
    return a.lastRun < b.lastRun;
  });
}

}  // namespace

std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit,
                                         std::string* error, bool followLink) {
  // O_NONBLOCK keeps a FIFO in the file's place from holding the door at open. A link in the
  // memory's place may point at anybody's file: it is not read through.
  const int fd = ::open(path.c_str(), readOnlyFlags(true) | (followLink ? 0 : kNoFollowFlag));
  if (fd < 0) {
    if (errno == ELOOP) {
      *error = "a symbolic link, which the door does not follow";
    } else if (errno != ENOENT) {
      *error = std::strerror(errno);
    }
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

std::unique_ptr<SeenStore::Lock> SeenMemory::takeLock(EndBudget& budget, SysopReport& report) {
  std::string error;
  std::unique_ptr<SeenStore::Lock> lock;
  while (!(lock = store_.tryLock(path_, &error)) && error.empty()) {
    if (!budget.pause(kRetryMs)) break;
  }
  if (!lock) {
    report.report(error.empty() ? "the joke memory " + path_ +
                                      " is locked by another run; this run is not remembered"
                                : "cannot lock the joke memory " + path_ + ".lock: " + error +
                                      "; this run is not remembered");
    return nullptr;
  }
  return lock;
}

void SeenMemory::remember(int joke, EndBudget& budget, SysopReport& report) {
  if (!jokeFile_ || joke < 1 || joke > jokeFile_->count) return;
  // The lock keeps other runs out only while its file stays: one removed under a run lets the
  // next run lock a new one and write at the same moment. So a run replaces the memory only
  // while it holds the lock at the lock's path, and only if the memory is still the file it
  // read; otherwise it makes its change again from what is there now. Where the memory is
  // swapped rather than renamed over, a run also sees what it replaced, and carries another
  // run's change it replaced into its next try.
  std::vector<SeenEntry> carried;
  for (;;) {
    std::unique_ptr<SeenStore::Lock> lock = takeLock(budget, report);
    if (!lock) return;
    if (rememberOnce(joke, lock, carried, budget, report) != Write::kReplacedMeanwhile) return;
    lock.reset();
    if (!budget.pause(kRetryMs)) {
      report.report("the joke memory " + path_ + " was replaced by another run while this one " +
                    "wrote (its lock file removed?); this run may not be remembered");
      return;
    }
  }
}

SeenMemory::Write SeenMemory::rememberOnce(int joke, std::unique_ptr<SeenStore::Lock>& lock,
                                           std::vector<SeenEntry>& carried, EndBudget& budget,
                                           SysopReport& report) {
  std::string error;
  std::string before = store_.identify(path_);
  std::optional<std::string> text = readSmallFile(path_, kMaxSeenFileBytes, &error);
  if (!error.empty()) {
    report.report("cannot read the joke memory " + path_ + ": " + error +
                  "; this run is not remembered");
    return Write::kFailed;
  }
  if (store_.identify(path_) != before) return Write::kReplacedMeanwhile;
  SeenParse parse = parseSeenFile(text.value_or(""));
  if (!parse.damage.empty()) {
    // Kept for the sysop to look at, out of the way of every later run.
    const std::string aside = path_ + ".bad";
    if (!store_.replace(path_, aside, &error)) {
      report.report("the joke memory " + path_ + " is damaged (" + parse.damage +
                    ") and cannot be set aside: " + error + "; this run is not remembered");
      return Write::kFailed;
    }
    report.report("the joke memory " + path_ + " was damaged (" + parse.damage +
                  "); set aside as " + aside + ", starting afresh");
    parse.entries.clear();
    before.clear();
  }

  std::vector<SeenEntry>& entries = parse.entries;
  addCarried(carried, entries);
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

  const std::string fresh = store_.writeBeside(path_, formatSeenFile(entries), &error);
  if (fresh.empty()) {
    report.report("cannot write the joke memory beside " + path_ + ": " + error);
    return Write::kFailed;
  }
  return putInPlace(fresh, before, lock, carried, budget, report);
}

SeenMemory::Write SeenMemory::putInPlace(const std::string& fresh, const std::string& before,
                                         std::unique_ptr<SeenStore::Lock>& lock,
                                         std::vector<SeenEntry>& carried, EndBudget& budget,
                                         SysopReport& report) {
  std::string error;
  for (;;) {
    // What another run wrote meanwhile would be replaced by what this run read before it.
    if (store_.identify(path_) != before) {
      store_.discard(fresh);
      return Write::kReplacedMeanwhile;
    }
    if (lock->stillHeld()) break;
    // The lock's file was removed or replaced: nobody is kept out until this run holds the
    // lock at the path again. What it wrote still holds if the memory stays as it read it.
    lock.reset();
    lock = takeLock(budget, report);
    if (!lock) {
      store_.discard(fresh);
      return Write::kFailed;
    }
  }
  for (;;) {
    switch (store_.swap(fresh, path_, &error)) {
      case SeenStore::Swap::kPlacedNew:
        return Write::kDone;
      case SeenStore::Swap::kTargetAppeared:
        store_.discard(fresh);
        return Write::kReplacedMeanwhile;
      case SeenStore::Swap::kSwapped: {
        // `fresh` now names the file this run replaced: the one it read, or one another run
        // put there in the moment between the look above and the swap, whose change this run
        // has just taken away and now carries into its next try.
        const bool asRead = store_.identify(fresh) == before;
        if (!asRead) {
          std::string ignored;
          const auto displaced = readSmallFile(fresh, kMaxSeenFileBytes, &ignored);
          addCarried(parseSeenFile(displaced.value_or("")).entries, carried);
        }
        store_.discard(fresh);
        return asRead ? Write::kDone : Write::kReplacedMeanwhile;
      }
      case SeenStore::Swap::kUnsupported:
        break;
      case SeenStore::Swap::kFailed:
        if (budget.pause(kRetryMs)) continue;
        store_.discard(fresh);
        report.report("cannot replace the joke memory " + path_ + ": " + error);
        return Write::kFailed;
    }
    break;
  }
  while (!store_.replace(fresh, path_, &error)) {
    if (!budget.pause(kRetryMs)) {
      store_.discard(fresh);
      report.report("cannot replace the joke memory " + path_ + ": " + error);
      return Write::kFailed;
    }
  }
  // Lost between the look and the replace: a run under the new lock may have read the memory
  // before this replace and replaced it after, without this change. Making it again is safe.
  return lock->stillHeld() ? Write::kDone : Write::kReplacedMeanwhile;
}

}  // namespace gag

// --seen: what each caller was shown lately, so the draw can give them
// something else. Read before the draw without a lock (the file is only ever
// replaced whole); written at the run's end under a lock beside it, within the
// end budget, as a new file put in the old one's place.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/end_budget.h"
#include "host/seen_file.h"
#include "host/sysop_report.h"

namespace gag {

/// What the memory needs of the platform: a lock, a new file on disk, and a replace in one step.
/// Every file it makes or opens beside the memory is checked: no link followed, nothing but a
/// regular file opened, and what another user left at a name never written.
class SeenStore {
 public:
  virtual ~SeenStore() = default;
  /// A lock held until it is destroyed.
  class Lock {
   public:
    virtual ~Lock() = default;
    /// Whether the locked file is still the one at the lock's path: once it is removed or
    /// replaced, another run may lock the new one, and this lock keeps nobody out.
    virtual bool stillHeld() const = 0;
  };
  /// Takes the lock beside the memory at `memory` (its path and ".lock", made if missing)
  /// without waiting, on the file found at that path once locked: the lock, or nullptr with
  /// `error` empty when another run holds it, or set when the lock cannot be had at all.
  virtual std::unique_ptr<Lock> tryLock(const std::string& memory, std::string* error) = 0;
  /// Writes `bytes` as a new file beside `memory`, of a name made for this write alone, on
  /// disk before it returns: its path, or empty with `error` set.
  virtual std::string writeBeside(const std::string& memory, std::string_view bytes,
                                  std::string* error) = 0;
  /// Puts the file at `from` in the place of `to` in one step: a reader sees the one or the
  /// other. False with `error` set (on Windows, a reader holding `to` open makes it fail a while).
  virtual bool replace(const std::string& from, const std::string& to, std::string* error) = 0;
  /// Removes a file writeBeside made that was not put in place.
  virtual void discard(const std::string& path) = 0;
  /// How swap went.
  enum class Swap { kSwapped, kPlacedNew, kTargetAppeared, kUnsupported, kFailed };
  /// Puts the file at `from` in the place of `to` in one step, and the file that was at `to`
  /// at `from` (kSwapped), so a run sees what it replaced; when nothing is at `to`, moves it
  /// there only if nothing appears meanwhile (kPlacedNew, else kTargetAppeared). kUnsupported
  /// where the platform or file system has no such step (replace is used instead); kFailed
  /// with `error` set.
  virtual Swap swap(const std::string& from, const std::string& to, std::string* error) = 0;
  /// What tells the file at `path` from any that replaced it (its file system's number for
  /// it); empty when there is none.
  virtual std::string identify(const std::string& path) = 0;
};

class SeenMemory {
 public:
  /// The memory at `path` for the caller named `caller` (no memory when the name is empty),
  /// keeping `keep` jokes a caller.
  SeenMemory(SeenStore& store, std::string path, std::string_view caller, int keep);

  /// The jokes of `count` in the joke file at `jokePath` the caller was shown last, fewer than
  /// `count`; none when the memory has nothing for this caller and this file as it is now.
  std::vector<int> recent(const std::string& jokePath, int count);
  /// Adds `joke`, drawn from the count recent() was asked for, to what the caller was shown,
  /// waiting for the lock no longer than `budget` allows; what goes wrong is told to `report`.
  void remember(int joke, EndBudget& budget, SysopReport& report);

 private:
  SeenStore& store_;
  std::string path_;
  std::string caller_;
  int keep_;
  std::optional<SeenJokeFile> jokeFile_;  // what recent() was asked about

  enum class Write { kDone, kFailed, kReplacedMeanwhile };
  // The lock, waited for within the budget; nullptr once what stopped it is told.
  std::unique_ptr<SeenStore::Lock> takeLock(EndBudget& budget, SysopReport& report);
  // One read, change and replace under `lock`, which is taken again should it be lost, with
  // `carried` (the entries of other runs this run replaced before) added to what it read.
  Write rememberOnce(int joke, std::unique_ptr<SeenStore::Lock>& lock,
                     std::vector<SeenEntry>& carried, EndBudget& budget, SysopReport& report);
  // Puts `fresh` in the memory's place, which was the file `before` when this run read it.
  Write putInPlace(const std::string& fresh, const std::string& before,
                   std::unique_ptr<SeenStore::Lock>& lock, std::vector<SeenEntry>& carried,
                   EndBudget& budget, SysopReport& report);
};

/// The whole of the small file at `path`: nullopt with `error` empty when there is none, or
/// with `error` set when it cannot be read (only a regular file is read, and a link at the
/// path itself only with `followLink`); past `limit` bytes only `limit` + 1 are read.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit,
                                         std::string* error, bool followLink = false);

}  // namespace gag

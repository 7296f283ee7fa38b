// The POSIX file operations of --seen: an fcntl lock on a file beside the
// memory, a new file of a name of its own synced before it is renamed over
// the old one. Nothing there is trusted: no link is followed, nothing but a
// regular file is opened, and a lock file removed under a run is noticed.
#pragma once

#include "host/seen_memory.h"

namespace gag {

class PosixSeenStore : public SeenStore {
 public:
  PosixSeenStore() = default;
  ~PosixSeenStore() override;
  PosixSeenStore(const PosixSeenStore&) = delete;
  PosixSeenStore& operator=(const PosixSeenStore&) = delete;
  std::unique_ptr<Lock> tryLock(const std::string& memory, std::string* error) override;
  std::string writeBeside(const std::string& memory, std::string_view bytes,
                          std::string* error) override;
  bool replace(const std::string& from, const std::string& to, std::string* error) override;
  void discard(const std::string& path) override;
  Swap swap(const std::string& from, const std::string& to, std::string* error) override;
  std::string identify(const std::string& path) override;

 private:
  int pinned_ = -1;  // the file identify named last, held open
};

}  // namespace gag

// The POSIX file operations of --seen: an fcntl lock on a file beside the
// memory, a new file synced before it is renamed over the old one.
#pragma once

#include "host/seen_memory.h"

namespace gag {

class PosixSeenStore : public SeenStore {
 public:
  std::unique_ptr<Lock> tryLock(const std::string& path, std::string* error) override;
  bool writeWhole(const std::string& path, std::string_view bytes, std::string* error) override;
  bool replace(const std::string& from, const std::string& to, std::string* error) override;
};

}  // namespace gag

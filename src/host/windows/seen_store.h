// The Windows file operations of --seen: LockFileEx on a file beside the
// memory, a new file flushed before MoveFileEx puts it in the old one's place.
#pragma once

#include "host/seen_memory.h"

namespace gag {

class WindowsSeenStore : public SeenStore {
 public:
  std::unique_ptr<Lock> tryLock(const std::string& path, std::string* error) override;
  bool writeWhole(const std::string& path, std::string_view bytes, std::string* error) override;
  bool replace(const std::string& from, const std::string& to, std::string* error) override;
};

/// The C library's words for the Windows errors a sysop meets with files, as POSIX says them.
std::string describeWindowsError(unsigned long error);

}  // namespace gag

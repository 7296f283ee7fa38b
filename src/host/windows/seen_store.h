// The Windows file operations of --seen: LockFileEx on a file beside the
// memory, a new file of a name of its own flushed before MoveFileEx puts it in
// the old one's place; no link (reparse point) followed, no device opened.
#pragma once

#include "host/seen_memory.h"

namespace gag {

class WindowsSeenStore : public SeenStore {
 public:
  std::unique_ptr<Lock> tryLock(const std::string& memory, std::string* error) override;
  std::string writeBeside(const std::string& memory, std::string_view bytes,
                          std::string* error) override;
  bool replace(const std::string& from, const std::string& to, std::string* error) override;
  void discard(const std::string& path) override;
  Swap swap(const std::string& from, const std::string& to, std::string* error) override;
  std::string identify(const std::string& path) override;
};

/// Why the file open as `file` (a HANDLE) may not be written: empty for a regular disk file of
/// one name that is no link; else the words for what it is.
std::string refusedForWriting(void* file);

/// The C library's words for the Windows errors a sysop meets with files, as POSIX says them.
std::string describeWindowsError(unsigned long error);

}  // namespace gag

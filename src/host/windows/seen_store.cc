/*
 * Gives the seen store its file operations on Windows: an exclusive lock that lasts as long as the
 * returned object, a write that is flushed to disk before it counts as done, and a move that
 * replaces the target. Failures come back as text through describeWindowsError().
 */
#include "host/windows/seen_store.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

namespace gag {
namespace {

class FileLock : public SeenStore::Lock {
 public:
  explicit FileLock(HANDLE file) : file_(file) {}
  ~FileLock() override { CloseHandle(file_); }  // closing the handle lets the lock go
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  HANDLE file_;
};

// Lets a second process open the lock file while the first holds it, so that contention shows up
// in LockFileEx and not as a failed open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

// Common errors take the C runtime's errno wording; the rest keep their Windows number.
std::string describeWindowsError(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return std::strerror(EACCES);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::strerror(ENOSPC);
    default:
      return "Windows error " + std::to_string(error);
  }
}

// Does not wait. A null result with `error` untouched means another holder has the lock; a null
// result with `error` set means the file could not be opened or locked.
std::unique_ptr<SeenStore::Lock> WindowsSeenStore::tryLock(const std::string& path,
                                                           std::string* error) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = describeWindowsError(GetLastError());
    return nullptr;
  }
  // The zeroed offset and a length of 1 lock just the first byte, which works on an empty file
  // too, as Windows allows locks past the end.
  OVERLAPPED at{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    // Read before CloseHandle, which may change the last error.
    const DWORD why = GetLastError();
    CloseHandle(file);
    if (why != ERROR_LOCK_VIOLATION && why != ERROR_IO_PENDING) {
      *error = describeWindowsError(why);
    }
    return nullptr;
  }
  return std::make_unique<FileLock>(file);
}

bool WindowsSeenStore::writeWhole(const std::string& path, std::string_view bytes,
                                  std::string* error) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = describeWindowsError(GetLastError());
    return false;
  }
  DWORD wrote = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote,
                            nullptr) &&
                  wrote == bytes.size() && FlushFileBuffers(file);
  if (!ok) *error = describeWindowsError(GetLastError());
  CloseHandle(file);
  return ok;
}

bool WindowsSeenStore::replace(const std::string& from, const std::string& to,
                               std::string* error) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails rather than turning into a copy,
  // so both paths must be on the same one.
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  *error = describeWindowsError(GetLastError());
  return false;
}

}  // namespace gag

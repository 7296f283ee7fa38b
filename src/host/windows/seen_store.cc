#include "host/windows/seen_store.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace gag {
namespace {

// The file's volume and number: what names it whatever path it was opened by.
struct FileId {
  DWORD volume = 0, high = 0, low = 0;
  bool operator==(const FileId&) const = default;
};

bool fileId(HANDLE file, FileId* id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return false;
  *id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

// What is at `path` now, its link itself if it is one.
bool fileIdAt(const std::string& path, FileId* id) {
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = fileId(file, id);
  CloseHandle(file);
  return known;
}

class FileLock : public SeenStore::Lock {
 public:
  FileLock(HANDLE file, std::string path) : file_(file), path_(std::move(path)) {}
  ~FileLock() override { CloseHandle(file_); }  // closing the handle lets the lock go
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool stillHeld() const override {
    FileId mine, there;
    return fileId(file_, &mine) && fileIdAt(path_, &there) && mine == there;
  }

 private:
  HANDLE file_;
  std::string path_;
};

// Lets a second process open the lock file while the first holds it, so that contention shows up
// in LockFileEx and not as a failed open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

unsigned madeFiles = 0;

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

std::string refusedForWriting(HANDLE file) {
  // "NUL", "COM1" and the like open a device whatever follows them in the name.
  if (GetFileType(file) != FILE_TYPE_DISK) return "a device or pipe, not a regular file";
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return describeWindowsError(GetLastError());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return "a symbolic link or junction, which the door does not follow";
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::strerror(EISDIR);
  if (info.nNumberOfLinks > 1) {
    return "a file with another name (a hard link), which the door does not write";
  }
  return "";
}

// The link itself is opened, never what it points at, and then refused.
std::unique_ptr<SeenStore::Lock> WindowsSeenStore::tryLock(const std::string& memory,
                                                           std::string* error) {
  const std::string path = memory + ".lock";
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = describeWindowsError(GetLastError());
    return nullptr;
  }
  if (std::string why = refusedForWriting(file); !why.empty()) {
    CloseHandle(file);
    *error = why;
    return nullptr;
  }
  OVERLAPPED at{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD why = GetLastError();
    CloseHandle(file);
    if (why != ERROR_LOCK_VIOLATION && why != ERROR_IO_PENDING) {
      *error = describeWindowsError(why);
    }
    return nullptr;
  }
  auto lock = std::make_unique<FileLock>(file, path);
  // Removed or replaced between the open and the lock: this lock keeps nobody out.
  if (!lock->stillHeld()) return nullptr;
  return lock;
}

std::string WindowsSeenStore::writeBeside(const std::string& memory, std::string_view bytes,
                                          std::string* error) {
  // A name no other run uses, made here and now (CREATE_NEW fails on anything already there,
  // a link included): whatever another user put at a name the door would use is never opened.
  std::string path;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 8 && file == INVALID_HANDLE_VALUE; ++attempt) {
    path = memory + ".new." + std::to_string(GetCurrentProcessId()) + "." +
           std::to_string(++madeFiles);
    file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) {
    *error = describeWindowsError(GetLastError());
    return "";
  }
  DWORD wrote = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote,
                            nullptr) &&
                  wrote == bytes.size() && FlushFileBuffers(file);
  if (!ok) *error = describeWindowsError(GetLastError());
  CloseHandle(file);
  if (!ok) {
    DeleteFileA(path.c_str());
    return "";
  }
  return path;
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

// Windows has no swap of two names in one step: MoveFileEx replaces.
SeenStore::Swap WindowsSeenStore::swap(const std::string&, const std::string&, std::string*) {
  return Swap::kUnsupported;
}

void WindowsSeenStore::discard(const std::string& path) { DeleteFileA(path.c_str()); }

// Every write is a new file moved into place: a new file number.
std::string WindowsSeenStore::identify(const std::string& path) {
  FileId id;
  if (!fileIdAt(path, &id)) return "";
  return std::to_string(id.volume) + ":" + std::to_string(id.high) + ":" + std::to_string(id.low);
}

}  // namespace gag

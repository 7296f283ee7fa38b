#include "host/posix/seen_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>  // renameat2
#include <cstring>

#include "host/posix/owned_file.h"

namespace gag {
namespace {

class FcntlLock : public SeenStore::Lock {
 public:
  FcntlLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~FcntlLock() override { ::close(fd_); }  // closing the file lets the lock go
  FcntlLock(const FcntlLock&) = delete;
  FcntlLock& operator=(const FcntlLock&) = delete;
  bool stillHeld() const override { return isFileAtPath(fd_, path_); }

 private:
  int fd_;
  std::string path_;
};

// The lock file, made if missing: a regular file of one name, never a link's target. An open
// that finds it gone, or finds something else, says why in `error`; empty when it should be
// tried again.
int openLockFile(const std::string& path, mode_t mode, std::string* error) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kOwnedFileFlags, mode);
  if (fd >= 0) {
    // Made here: the umask must not keep the group's other users out of it.
    ::fchmod(fd, mode);
    return fd;
  }
  if (errno != EEXIST) {
    *error = openFailure(errno);
    return -1;
  }
  // Looked at before it is opened: a device is never opened at all.
  struct stat there {};
  if (::lstat(path.c_str(), &there) != 0) return -1;  // gone again: try again
  if (S_ISLNK(there.st_mode)) {
    *error = openFailure(ELOOP);
    return -1;
  }
  if (!S_ISREG(there.st_mode)) {
    *error = S_ISFIFO(there.st_mode) ? "a FIFO, not a regular file" : "not a regular file";
    return -1;
  }
  fd = ::open(path.c_str(), O_RDWR | kOwnedFileFlags);
  if (fd < 0) {
    if (errno != ENOENT) *error = openFailure(errno);
    return -1;
  }
  if (std::string why = refusedForWriting(fd, false); !why.empty()) {
    ::close(fd);
    *error = why;
    return -1;
  }
  // A lock file an earlier version made 0644 keeps the group's other users out; one anybody
  // may read lets anybody hold a read lock that keeps every run waiting.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 07777) != mode) {
    ::fchmod(fd, mode);
  }
  return fd;
}

std::atomic<unsigned> madeFiles{0};

}  // namespace

// fcntl's locks, not flock's: POSIX, and they hold across NFS, where a board's nodes may
// share the memory.
std::unique_ptr<SeenStore::Lock> PosixSeenStore::tryLock(const std::string& memory,
                                                         std::string* error) {
  const std::string path = memory + ".lock";
  // Nobody but the owner and the group opens it: a read lock of anybody else's would do.
  const mode_t mode = (modeBeside(memory) & 0660) | 0600;
  const int fd = openLockFile(path, mode, error);
  if (fd < 0) return nullptr;
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  int result = 0;
  while ((result = ::fcntl(fd, F_SETLK, &whole)) != 0 && errno == EINTR) {
  }
  if (result != 0) {
    const int why = errno;
    ::close(fd);
    if (why != EACCES && why != EAGAIN) *error = std::strerror(why);
    return nullptr;
  }
  // Removed or replaced between the open and the lock: this lock keeps nobody out.
  if (!isFileAtPath(fd, path)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<FcntlLock>(fd, path);
}

std::string PosixSeenStore::writeBeside(const std::string& memory, std::string_view bytes,
                                        std::string* error) {
  // A name no other run uses, made here and now: whatever another user put at a name the door
  // would use (a link to their victim, a FIFO) is never opened.
  const mode_t mode = modeBeside(memory);
  std::string path;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    path = memory + ".new." + std::to_string(::getpid()) + "." + std::to_string(++madeFiles);
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOwnedFileFlags, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = openFailure(errno);
    return "";
  }
  ::fchmod(fd, mode);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? std::strerror(errno) : "the file takes no more";
      ::close(fd);
      ::unlink(path.c_str());
      return "";
    }
    done += static_cast<size_t>(n);
  }
  // On disk before the rename: a crash leaves the old memory or the new, never an empty file.
  if (::fsync(fd) != 0) {
    *error = std::strerror(errno);
    ::close(fd);
    ::unlink(path.c_str());
    return "";
  }
  ::close(fd);
  return path;
}

// rename replaces the name at `to`, never what a link there points at.
bool PosixSeenStore::replace(const std::string& from, const std::string& to,
                             std::string* error) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  *error = std::strerror(errno);
  return false;
}

// Linux's renameat2: RENAME_EXCHANGE swaps the two names in one step, RENAME_NOREPLACE moves
// only onto nothing. Elsewhere, and on a file system without them (EINVAL), the rename over.
SeenStore::Swap PosixSeenStore::swap(const std::string& from, const std::string& to,
                                     std::string* error) {
#if defined(RENAME_EXCHANGE) && defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
    return Swap::kSwapped;
  }
  if (errno == ENOENT) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      return Swap::kPlacedNew;
    }
    if (errno == EEXIST) return Swap::kTargetAppeared;
  }
  if (errno == EINVAL || errno == ENOSYS) return Swap::kUnsupported;
  *error = std::strerror(errno);
  return Swap::kFailed;
#else
  (void)from;
  (void)to;
  (void)error;
  return Swap::kUnsupported;
#endif
}

void PosixSeenStore::discard(const std::string& path) { ::unlink(path.c_str()); }

// Every write is a new file renamed into place: a new inode. The file named is kept open until
// the next look, so its inode's number cannot be given to another file meanwhile.
std::string PosixSeenStore::identify(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "";
  int fd = -1;
  if (S_ISREG(info.st_mode)) {
    fd = ::open(path.c_str(), O_RDONLY | kOwnedFileFlags);
    if (fd >= 0 && ::fstat(fd, &info) != 0) info = {};
  }
  if (pinned_ >= 0) ::close(pinned_);
  pinned_ = fd;
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

PosixSeenStore::~PosixSeenStore() {
  if (pinned_ >= 0) ::close(pinned_);
}

}  // namespace gag

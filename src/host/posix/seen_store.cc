#include "host/posix/seen_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gag {
namespace {

class FcntlLock : public SeenStore::Lock {
 public:
  explicit FcntlLock(int fd) : fd_(fd) {}
  ~FcntlLock() override { ::close(fd_); }  // closing the file lets the lock go
  FcntlLock(const FcntlLock&) = delete;
  FcntlLock& operator=(const FcntlLock&) = delete;

 private:
  int fd_;
};

}  // namespace

// fcntl's locks, not flock's: POSIX, and they hold across NFS, where a board's nodes may
// share the memory.
std::unique_ptr<SeenStore::Lock> PosixSeenStore::tryLock(const std::string& path,
                                                         std::string* error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd < 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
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
  return std::make_unique<FcntlLock>(fd);
}

bool PosixSeenStore::writeWhole(const std::string& path, std::string_view bytes,
                                std::string* error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? std::strerror(errno) : "the file takes no more";
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // On disk before the rename: a crash leaves the old memory or the new, never an empty file.
  const bool synced = ::fsync(fd) == 0;
  if (!synced) *error = std::strerror(errno);
  ::close(fd);
  return synced;
}

bool PosixSeenStore::replace(const std::string& from, const std::string& to,
                             std::string* error) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  *error = std::strerror(errno);
  return false;
}

}  // namespace gag

#include "host/posix/record_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "host/posix/monotonic_clock.h"
#include "host/posix/owned_file.h"
#include "host/posix/stop_signals.h"

namespace gag {
namespace {

class PosixRecordFile : public RecordFile {
 public:
  PosixRecordFile(int fd, std::string madePath) : fd_(fd), madePath_(std::move(madePath)) {}
  ~PosixRecordFile() override {
    // A recording that never got a byte in (a full disk, a size limit of 0) leaves no empty
    // file behind, when the door made it and it is still the one at that path.
    struct stat mine {}, there {};
    if (!madePath_.empty() && !wroteAny_ && ::fstat(fd_, &mine) == 0 &&
        ::lstat(madePath_.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
        mine.st_ino == there.st_ino && there.st_size == 0) {
      ::unlink(madePath_.c_str());
    }
    ::close(fd_);
  }
  PosixRecordFile(const PosixRecordFile&) = delete;
  PosixRecordFile& operator=(const PosixRecordFile&) = delete;

  Written write(std::string_view bytes, int64_t waitMs) override {
    const int64_t until = monotonicMs() + waitMs;
    Written wrote;
    while (wrote.count < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + wrote.count, bytes.size() - wrote.count);
      if (n > 0) {
        wrote.count += static_cast<size_t>(n);
        wroteAny_ = true;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        const int64_t now = monotonicMs();
        if (caughtStopSignal() != 0 || now >= until) return wrote;
        pollfd fd{fd_, POLLOUT, 0};
        pollWithStopSignals(&fd, 1, static_cast<int>(std::min<int64_t>(until - now, 60000)));
        continue;
      }
      // ENOSPC, EFBIG past RLIMIT_FSIZE, EIO; a write of 0 bytes too, which would never end.
      wrote.error = n < 0 ? std::strerror(errno) : "the file takes no more";
      return wrote;
    }
    return wrote;
  }

  bool isRegular() const override {
    struct stat info {};
    return ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
  }

  bool cutTo(int64_t size) override {
    int result = 0;
    while ((result = ::ftruncate(fd_, static_cast<off_t>(size))) != 0 && errno == EINTR) {
    }
    return result == 0 && ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) == size;
  }

 private:
  int fd_;
  std::string madePath_;  // the file's path when this open created it, else empty
  bool wroteAny_ = false;
};

}  // namespace

std::unique_ptr<RecordFile> createRecordFile(const std::string& path, std::string* error) {
  // Not blocking on open: a FIFO nobody reads must not hold the door before it starts. The
  // open file description is the recorder's own, so it stays non-blocking: a FIFO's reader who
  // stops reading is waited for in a poll, where deadlines and stop signals end the wait. A
  // link at the path is not followed: in a folder other users may write, it may point at
  // anybody's file.
  constexpr int kFlags = O_WRONLY | kOwnedFileFlags;
  bool made = true;
  int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
  if (fd < 0 && errno == EEXIST) {
    made = false;
    fd = ::open(path.c_str(), kFlags);
  }
  if (fd < 0) {
    if (error != nullptr) *error = openFailure(errno);
    return nullptr;
  }
  // What was there already is emptied only once it is known to be a file of its own, or a
  // FIFO a sysop left for a program to read; a device is never written.
  if (!made) {
    std::string why = refusedForWriting(fd, true);
    struct stat info {};
    if (why.empty() && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        ::ftruncate(fd, 0) != 0) {
      why = std::strerror(errno);
    }
    if (!why.empty()) {
      ::close(fd);
      if (error != nullptr) *error = why;
      return nullptr;
    }
  }
  return std::make_unique<PosixRecordFile>(fd, made ? path : std::string());
}

}  // namespace gag

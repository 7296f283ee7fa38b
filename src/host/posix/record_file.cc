#include "host/posix/record_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/posix/monotonic_clock.h"
#include "host/posix/stop_signals.h"

namespace gag {
namespace {

class PosixRecordFile : public RecordFile {
 public:
  explicit PosixRecordFile(int fd) : fd_(fd) {}
  ~PosixRecordFile() override { ::close(fd_); }
  PosixRecordFile(const PosixRecordFile&) = delete;
  PosixRecordFile& operator=(const PosixRecordFile&) = delete;

  Written write(std::string_view bytes, int64_t waitMs) override {
    const int64_t until = monotonicMs() + waitMs;
    Written wrote;
    while (wrote.count < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + wrote.count, bytes.size() - wrote.count);
      if (n > 0) {
        wrote.count += static_cast<size_t>(n);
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
};

}  // namespace

std::unique_ptr<RecordFile> createRecordFile(const std::string& path, std::string* error) {
  // Not blocking on open: a FIFO nobody reads must not hold the door before it starts. The
  // open file description is the recorder's own, so it stays non-blocking: a FIFO's reader who
  // stops reading is waited for in a poll, where deadlines and stop signals end the wait.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<PosixRecordFile>(fd);
}

}  // namespace gag

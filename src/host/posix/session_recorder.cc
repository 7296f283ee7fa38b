#include "host/posix/session_recorder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/posix/monotonic_clock.h"
#include "host/posix/stop_signals.h"
#include "wire/asciicast.h"

namespace gag {

namespace {

// How long the header may wait for a FIFO's reader before the door gives up on recording.
constexpr int64_t kOpenWaitMs = 2000;

}  // namespace

std::unique_ptr<SessionRecorder> SessionRecorder::open(const std::string& path, int64_t unixTime,
                                                       int64_t startMillis, std::string* error,
                                                       int rows) {
  // Not blocking on open: a FIFO nobody reads must not hold the door before it starts. The
  // open file description is the recorder's own, so it stays non-blocking: a FIFO's reader who
  // stops reading is waited for in a poll, where deadlines and stop signals end the wait.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<SessionRecorder> recorder(new SessionRecorder(fd, unixTime, startMillis, rows));
  recorder->writeLine(asciicastHeader(unixTime, rows), monotonicMs() + kOpenWaitMs);
  if (recorder->fd_ < 0) {
    if (error != nullptr) *error = recorder->stopReason_;
    return nullptr;
  }
  return recorder;
}

SessionRecorder::SessionRecorder(int fd, int64_t unixTime, int64_t startMillis, int rows)
    : fd_(fd), unixTime_(unixTime), startMillis_(startMillis), rows_(rows) {}

SessionRecorder::~SessionRecorder() {
  if (fd_ >= 0) ::close(fd_);
}

void SessionRecorder::take(std::string_view doorBytes) { encoder_.append(doorBytes); }

void SessionRecorder::flush(int64_t nowMillis, int64_t untilMillis) {
  if (encoder_.pending().empty()) return;
  if (fd_ >= 0)
    writeLine(asciicastEvent(nowMillis - startMillis_, encoder_.pending()), untilMillis);
  encoder_.clear();
  eventWritten_ = true;
}

void SessionRecorder::resize(int rows) {
  if (fd_ < 0 || rows == rows_ || eventWritten_ || !encoder_.pending().empty()) return;
  // A player sizes its screen from the header alone: a screen too short for what the caller was
  // shown scrolls the playback and shows lines twice. A FIFO's reader has the header already.
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return;
  committed_ = 0;
  rows_ = rows;
  writeLine(asciicastHeader(unixTime_, rows), monotonicMs() + kOpenWaitMs);
}

void SessionRecorder::writeLine(const std::string& line, int64_t untilMillis) {
  // A line goes out in one write wherever the system takes it whole, so a run that is cut
  // short leaves the file ending between events.
  size_t done = 0;
  while (fd_ >= 0 && done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int64_t now = monotonicMs();
      if (caughtStopSignal() != 0 || now >= untilMillis) {
        stop("its reader stopped reading");
        return;
      }
      pollfd fd{fd_, POLLOUT, 0};
      pollWithStopSignals(&fd, 1, static_cast<int>(std::min<int64_t>(untilMillis - now, 60000)));
      continue;
    }
    // ENOSPC, EFBIG past RLIMIT_FSIZE, EIO; a write of 0 bytes too, which would never end.
    stop(n < 0 ? std::strerror(errno) : "the file takes no more");
    return;
  }
  committed_ += static_cast<int64_t>(done);
}

void SessionRecorder::stop(std::string reason) {
  // A short write leaves half an event, which no player reads: the file is cut back to the
  // whole ones. A FIFO cannot be cut; its reader sees the recording end mid-line.
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
    while (::ftruncate(fd_, static_cast<off_t>(committed_)) != 0 && errno == EINTR) {
    }
  }
  ::close(fd_);
  fd_ = -1;
  stopReason_ = std::move(reason);
}

}  // namespace gag

#include "host/posix/session_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "wire/asciicast.h"

namespace gag {

std::unique_ptr<SessionRecorder> SessionRecorder::open(const std::string& path, int64_t unixTime,
                                                       int64_t startMillis, std::string* error,
                                                       int rows) {
  // Not blocking on open: a FIFO nobody reads must not hold the door before it starts.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::unique_ptr<SessionRecorder> recorder(new SessionRecorder(fd, startMillis));
  recorder->writeLine(asciicastHeader(unixTime, rows));
  if (recorder->fd_ < 0) {
    if (error != nullptr) *error = "cannot write to it";
    return nullptr;
  }
  return recorder;
}

SessionRecorder::SessionRecorder(int fd, int64_t startMillis)
    : fd_(fd), startMillis_(startMillis) {}

SessionRecorder::~SessionRecorder() {
  if (fd_ >= 0) ::close(fd_);
}

void SessionRecorder::take(std::string_view doorBytes) { encoder_.append(doorBytes); }

void SessionRecorder::flush(int64_t nowMillis) {
  if (encoder_.pending().empty()) return;
  writeLine(asciicastEvent(nowMillis - startMillis_, encoder_.pending()));
  encoder_.clear();
}

void SessionRecorder::writeLine(const std::string& line) {
  // A line goes out in one write wherever the system takes it whole, so a run that is cut
  // short leaves the file ending between events.
  size_t done = 0;
  while (fd_ >= 0 && done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      ::close(fd_);
      fd_ = -1;
    }
  }
}

}  // namespace gag

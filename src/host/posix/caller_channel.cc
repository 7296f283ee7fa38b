#include "host/posix/caller_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/posix/monotonic_clock.h"
#include "host/posix/stop_signals.h"

namespace gag {

namespace {

// Longest single poll; a longer wait is several, each bounded by the deadline.
constexpr int64_t kLongestPollMs = 60000;

#if defined(MSG_NOSIGNAL)
constexpr int kNoSignal = MSG_NOSIGNAL;
#else
constexpr int kNoSignal = 0;  // SIGPIPE is ignored while the door runs
#endif

}  // namespace

ChannelWrite CallerChannel::write(std::string_view bytes, int64_t untilMs) const {
  ChannelWrite result;
  // Bytes go out while there is room, even after a stop signal or past the deadline: those
  // only end a wait for room, so a last notice still reaches a caller who reads.
  bool mayWait = false;
  while (result.written < bytes.size()) {
    int timeout = 0;
    if (mayWait) {
      const int64_t now = monotonicMs();
      if (caughtStopSignal() != 0 || now >= untilMs) {
        result.end = caughtStopSignal() != 0 ? ChannelEnd::kStopSignal : ChannelEnd::kDeadline;
        return result;
      }
      timeout = static_cast<int>(std::min(untilMs - now, kLongestPollMs));
    }
    // The one wait: for room, with the stop signals let in.
    pollfd fd{outFd_, POLLOUT, 0};
    mayWait = true;
    if (pollWithStopSignals(&fd, 1, timeout) <= 0) continue;
    if ((fd.revents & POLLOUT) == 0) {
      // POLLHUP, POLLERR or POLLNVAL without room: nobody is there to write to.
      result.end = ChannelEnd::kGone;
      return result;
    }
    const char* data = bytes.data() + result.written;
    const size_t left = bytes.size() - result.written;
    // Room was reported, but a board's pty may take less than `left` without blocking, and
    // another writer may fill a shared pipe first: a blocking write gets the slice timer.
    const ssize_t n = socket_ ? ::send(outFd_, data, left, MSG_DONTWAIT | kNoSignal)
                              : writeWithStopSignals(outFd_, data, left);
    if (n > 0) {
      result.written += static_cast<size_t>(n);
      mayWait = false;
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      continue;
    } else {
      result.end = ChannelEnd::kGone;  // EPIPE, EIO, ECONNRESET: the caller hung up
      return result;
    }
  }
  return result;
}

ChannelRead CallerChannel::read(char* buffer, size_t size, int timeoutMs, bool watchInput) const {
  pollfd fd{inFd_, POLLIN, 0};
  const int ready = pollWithStopSignals(&fd, watchInput ? 1 : 0, timeoutMs);
  if (ready <= 0 || fd.revents == 0) return {};
  // Readable was reported, but the board may share the descriptor and read first.
  const ssize_t n = socket_ ? ::recv(inFd_, buffer, size, MSG_DONTWAIT)
                            : readWithStopSignals(inFd_, buffer, size);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return {};
  if (n <= 0) return {-1};
  return {static_cast<long>(n)};
}

}  // namespace gag

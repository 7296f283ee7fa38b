#include "host/posix/caller_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/sysmacros.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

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

// The terminal or pipe behind `fd` opened again with O_NONBLOCK, a description the board does
// not share, or -1. A write there never blocks, so it needs neither the slice timer nor a poll
// before it: one system call a frame. Without /proc (a chroot, a mount namespace) or as a user
// who may not open the pty or pipe, the board's own blocking descriptor is used as below. A
// regular file is never opened again: a second description would not share its offset.
int openOwnDescription(int fd) {
  struct stat was {};
  if (fd < 0 || ::fstat(fd, &was) != 0 || !(S_ISCHR(was.st_mode) || S_ISFIFO(was.st_mode))) {
    return -1;
  }
  const std::string byNumber = "/proc/self/fd/" + std::to_string(fd);
  const std::string byName = deviceName(was);
  for (const std::string& path : {byName, byNumber}) {
    if (path.empty()) continue;
    // O_NONBLOCK here also keeps the open from waiting for a reader or a modem's carrier.
    const int own = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own < 0) continue;
    // Only the very file the board handed over will do.
    struct stat is {};
    if (::fstat(own, &is) == 0 && is.st_dev == was.st_dev && is.st_ino == was.st_ino &&
        is.st_rdev == was.st_rdev) {
      return own;
    }
    ::close(own);
  }
  return -1;
}

}  // namespace

// Opening the name costs a fifth of opening /proc/self/fd/N, whose first use in a new
// process builds that process's /proc entries: some 14 µs of the door's start-up.
std::string deviceName(const struct stat& st) {
#if defined(__linux__)
  if (!S_ISCHR(st.st_mode)) return {};
  // Unix98 pseudo-terminals: the slaves' eight majors from 136 number /dev/pts/N.
  constexpr unsigned kFirstPtyMajor = 136, kPtyMajors = 8, kMinorsPerMajor = 256;
  const unsigned major = ::major(st.st_rdev), minor = ::minor(st.st_rdev);
  if (major >= kFirstPtyMajor && major < kFirstPtyMajor + kPtyMajors) {
    return "/dev/pts/" + std::to_string((major - kFirstPtyMajor) * kMinorsPerMajor + minor);
  }
  if (major == 1 && minor == 3) return "/dev/null";
#else
  (void)st;
#endif
  return {};
}

CallerChannel::CallerChannel(int inFd, int outFd, bool socket, OwnDescription own)
    : inFd_(inFd),
      outFd_(outFd),
      socket_(socket),
      ownOutFd_(socket || own == OwnDescription::kNever ? -1 : openOwnDescription(outFd)) {}

CallerChannel::~CallerChannel() {
  if (ownOutFd_ >= 0) ::close(ownOutFd_);
}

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
    // The one wait: for room, with the stop signals let in. A write that cannot block goes
    // first and waits only once it found no room.
    if (mayWait || !writesWithoutBlocking()) {
      pollfd fd{ownOutFd_ >= 0 ? ownOutFd_ : outFd_, POLLOUT, 0};
      mayWait = true;
      if (pollWithStopSignals(&fd, 1, timeout) <= 0) continue;
      if ((fd.revents & POLLOUT) == 0) {
        // POLLHUP, POLLERR or POLLNVAL without room: nobody is there to write to.
        result.end = ChannelEnd::kGone;
        return result;
      }
    }
    const char* data = bytes.data() + result.written;
    const size_t left = bytes.size() - result.written;
    // Room was reported, but a board's pty may take less than `left` without blocking, and
    // another writer may fill a shared pipe first: a blocking write gets the slice timer.
    ssize_t n;
    if (socket_) {
      n = ::send(outFd_, data, left, MSG_DONTWAIT | kNoSignal);
    } else if (ownOutFd_ >= 0) {
      n = ::write(ownOutFd_, data, left);
    } else {
      n = writeWithStopSignals(outFd_, data, left);
    }
    if (n > 0) {
      result.written += static_cast<size_t>(n);
      mayWait = false;
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      mayWait = true;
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

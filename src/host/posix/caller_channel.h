// The caller's channel as the door uses it: a socket, or a terminal, pty or
// pipe shared with the board. Nothing here waits past a deadline or a stop
// signal, whoever owns the descriptors and whether /proc is there or not: a
// socket is sent to without blocking; a terminal or pipe is written through a
// non-blocking description of the door's own when /proc/self/fd gives one;
// anything else gets a poll first (the wait, with the stop signals let in)
// and then a read or write under the slice timer, since the board's
// descriptor is blocking and its flags are the board's, not ours to change.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gag {

/// How a write to the caller ended.
enum class ChannelEnd {
  kAll,         ///< Everything went out.
  kDeadline,    ///< The deadline passed first.
  kStopSignal,  ///< A stop signal came first.
  kGone,        ///< The caller hung up or the channel failed.
};

/// What a write did: how many bytes went out, and why it stopped.
struct ChannelWrite {
  size_t written = 0;
  ChannelEnd end = ChannelEnd::kAll;
};

/// What a read got: bytes (count > 0), nothing yet (0), or the end of input (-1).
struct ChannelRead {
  long count = 0;
};

/// Whether a terminal or pipe is written through a description of the door's own.
enum class OwnDescription {
  kWhenPossible,  ///< Opened again, by its /dev name or /proc/self/fd, when that works.
  kNever,         ///< Always the board's descriptor, as without /proc.
};

/// The name in /dev of a character device its number tells: a pseudo-terminal's slave
/// (/dev/pts/N) or /dev/null; empty for any other file, and off Linux.
std::string deviceName(const struct stat& st);

class CallerChannel {
 public:
  /// The channel on `inFd` and `outFd` (the same descriptor for a socket).
  CallerChannel(int inFd, int outFd, bool socket,
                OwnDescription own = OwnDescription::kWhenPossible);
  ~CallerChannel();
  CallerChannel(const CallerChannel&) = delete;
  CallerChannel& operator=(const CallerChannel&) = delete;

  /// Writes `bytes` until all are out, the monotonic clock reaches `untilMs`, a stop signal
  /// comes, or the caller is gone.
  ChannelWrite write(std::string_view bytes, int64_t untilMs) const;
  /// Waits up to `timeoutMs` (stop signals let in) for input and reads up to `size` bytes;
  /// `watchInput` false: only waits.
  ChannelRead read(char* buffer, size_t size, int timeoutMs, bool watchInput) const;

  int outFd() const { return outFd_; }
  /// Whether writes go out without blocking: a socket, or a description of the door's own.
  bool writesWithoutBlocking() const { return socket_ || ownOutFd_ >= 0; }

 private:
  int inFd_;
  int outFd_;
  bool socket_;
  int ownOutFd_ = -1;  ///< outFd_'s terminal or pipe opened again, O_NONBLOCK, or -1
};

}  // namespace gag

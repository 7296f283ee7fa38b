// The C runtime's descriptor calls as both platforms' hosts use them to read
// files: Windows opens in binary mode (the readers handle CR LF themselves)
// and counts in unsigned ints, POSIX closes the descriptor on exec.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>

namespace gag {

#ifdef _WIN32
/// A flag that keeps open from following a link at the path itself: Windows opens a link's
/// target whatever the flags (its hosts check for reparse points themselves).
inline constexpr int kNoFollowFlag = 0;
/// Flags that open a file for reading, byte for byte; `nonBlocking` has no meaning here.
inline int readOnlyFlags(bool /*nonBlocking*/ = false) { return O_RDONLY | O_BINARY; }
/// read(2) of up to `room` bytes: the count, 0 at the end, negative on error.
inline int readSome(int fd, char* into, std::size_t room) {
  return ::read(fd, into, static_cast<unsigned>(room));
}
#else
/// A flag that keeps open from following a link at the path itself (it fails with ELOOP).
inline constexpr int kNoFollowFlag = O_NOFOLLOW;
/// Flags that open a file for reading, byte for byte; `nonBlocking` adds O_NONBLOCK.
inline int readOnlyFlags(bool nonBlocking = false) {
  return O_RDONLY | O_CLOEXEC | (nonBlocking ? O_NONBLOCK : 0);
}
/// read(2) of up to `room` bytes: the count, 0 at the end, negative on error.
inline ssize_t readSome(int fd, char* into, std::size_t room) { return ::read(fd, into, room); }
#endif

/// This process's id.
inline int processId() { return static_cast<int>(::getpid()); }

}  // namespace gag

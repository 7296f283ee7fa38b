/*
 * Dials a board over a UNIX socket or TCP and hands back a connected, blocking descriptor, which
 * the caller then owns, or -1 with the reason in `error`. The timeout becomes one absolute
 * deadline, shared by each connection attempt. Sockets start non-blocking so that the wait for a
 * connection can be bounded by poll, and go back to blocking mode once connected. A socket that
 * fails on the way is closed here.
 */
#include "host/posix/board_connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace gag {
namespace {

using Clock = std::chrono::steady_clock;

// Connects `fd` (non-blocking) to `address` by `deadline`; 0, or the errno that stopped it.
int connectBy(int fd, const sockaddr* address, socklen_t length, Clock::time_point deadline) {
  if (::connect(fd, address, length) == 0) return 0;
  // An interrupted connect goes on in the background, so EINTR is waited out like EINPROGRESS;
  // calling connect again could fail with EALREADY.
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  for (;;) {
    // Recomputed on each pass, so that signals interrupting poll can't stretch the wait.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return ETIMEDOUT;
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    // Writable only means the attempt is over; SO_ERROR tells whether it succeeded (0) or why it
    // failed.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
  }
}

// The door reads and writes the connection as it does a socket the board hands over.
int blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return -1;
  return fd;
}

int connectUnix(const ConnectTarget& target, Clock::time_point deadline, std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path exactly as long as sun_path is refused too, because the copy below includes the
  // terminating NUL.
  if (target.path.size() >= sizeof address.sun_path) {
    error = "the path is too long for a UNIX socket (at most " +
            std::to_string(sizeof address.sun_path - 1) + " bytes)";
    return -1;
  }
  std::memcpy(address.sun_path, target.path.c_str(), target.path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  const int failed =
      connectBy(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address, deadline);
  if (failed != 0 || blocking(fd) < 0) {
    // `failed` is 0 when only the mode change failed, and errno then holds the reason; it is read
    // before close can overwrite it.
    error = std::strerror(failed != 0 ? failed : errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

// Each address the name has, in the resolver's order, until one answers. The name is meant
// to be the board's own machine (127.0.0.1, ::1, localhost), which the resolver answers
// from its files.
int connectTcp(const ConnectTarget& target, Clock::time_point deadline, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(target.port);
  if (const int failed = ::getaddrinfo(target.host.c_str(), port.c_str(), &hints, &found);
      failed != 0) {
    error = ::gai_strerror(failed);
    return -1;
  }
  int fd = -1;
  // Reported only if the loop tries no address at all; otherwise the last address's failure
  // replaces it.
  int lastError = ECONNREFUSED;
  for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    // With 5000 ms in all, a first address that fails after 3000 leaves 2000 for the rest.
    lastError = connectBy(fd, a->ai_addr, a->ai_addrlen, deadline);
    if (lastError != 0 || blocking(fd) < 0) {
      if (lastError == 0) lastError = errno;
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) error = std::strerror(lastError);
  return fd;
}

}  // namespace

int connectToBoard(const ConnectTarget& target, int timeoutMs, std::string& error) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  return target.kind == ConnectTarget::Kind::kUnix ? connectUnix(target, deadline, error)
                                                   : connectTcp(target, deadline, error);
}

}  // namespace gag

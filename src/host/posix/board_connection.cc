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
#include <memory>
#include <system_error>
#include <thread>

#include "host/platform.h"
#include "host/posix/stop_signals.h"

namespace gag {
namespace {

using Clock = std::chrono::steady_clock;

// What stopped a dial that is not an errno: a stop signal came.
constexpr int kStopped = -1;
// How often a UNIX socket whose board's backlog is full is tried again.
constexpr int kRetryMs = 10;

int leftMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

std::string describe(int failed) {
  return failed == kStopped ? "a stop signal came while it was dialled" : std::strerror(failed);
}

// Connects `fd` (non-blocking) to `address` by `deadline`; 0, the errno that stopped it, or
// kStopped. The wait lets the stop signals in.
int connectBy(int fd, const sockaddr* address, socklen_t length, Clock::time_point deadline,
              bool retryWhenFull) {
  for (;;) {
    if (caughtStopSignal() != 0) return kStopped;
    if (::connect(fd, address, length) == 0) return 0;
    // A UNIX socket whose listener's backlog is full says so at once; TCP waits on its own.
    if (retryWhenFull && errno == EAGAIN) {
      if (leftMs(deadline) == 0) return ETIMEDOUT;
      pollWithStopSignals(nullptr, 0, std::min(kRetryMs, leftMs(deadline)));
      continue;
    }
    if (errno != EINPROGRESS && errno != EINTR) return errno;
    break;
  }
  for (;;) {
    if (caughtStopSignal() != 0) return kStopped;
    const int left = leftMs(deadline);
    if (left == 0) return ETIMEDOUT;
    pollfd p{fd, POLLOUT, 0};
    const int ready = pollWithStopSignals(&p, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) continue;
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
      connectBy(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address, deadline, true);
  if (failed != 0 || blocking(fd) < 0) {
    error = describe(failed != 0 ? failed : errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

// A name looked up on a thread of its own, which the door stops waiting for at its deadline
// or a stop signal: getaddrinfo itself cannot be bounded. The thread owns what it was given
// with the door, so that one left behind still has it.
struct Lookup {
  std::string host, port;
  addrinfo* found = nullptr;
  int failed = 0;
  int done[2] = {-1, -1};  // a byte in [0] once the lookup has ended
  ~Lookup() {
    if (found != nullptr) ::freeaddrinfo(found);
    for (int fd : done) {
      if (fd >= 0) ::close(fd);
    }
  }
};

addrinfo tcpHints(int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | flags;
  return hints;
}

// The addresses of `target`, ready by `deadline`: the lookup (which then owns them), or
// nullptr with `error` set.
std::shared_ptr<Lookup> lookUp(const ConnectTarget& target, Clock::time_point deadline,
                               std::string& error) {
  auto lookup = std::make_shared<Lookup>();
  lookup->host = target.host;
  lookup->port = std::to_string(target.port);
  // An address needs no lookup, and gets none.
  const addrinfo numeric = tcpHints(AI_NUMERICHOST);
  const int asNumber =
      ::getaddrinfo(lookup->host.c_str(), lookup->port.c_str(), &numeric, &lookup->found);
  if (asNumber == 0) return lookup;
  if (asNumber != EAI_NONAME) {
    error = ::gai_strerror(asNumber);
    return nullptr;
  }
  if (::pipe2(lookup->done, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  try {
    // The thread inherits the mask that holds the stop signals back: they stay the door's.
    std::thread([lookup] {
      const addrinfo hints = tcpHints(0);
      lookup->failed =
          ::getaddrinfo(lookup->host.c_str(), lookup->port.c_str(), &hints, &lookup->found);
      const char byte = 1;
      [[maybe_unused]] const ssize_t n = ::write(lookup->done[1], &byte, 1);
    }).detach();
  } catch (const std::system_error&) {
    error = "the name " + target.host + " cannot be looked up within a bound here; give its " +
            "address (such as 127.0.0.1)";
    return nullptr;
  }
  for (;;) {
    if (caughtStopSignal() != 0) {
      error = describe(kStopped);
      return nullptr;
    }
    const int left = leftMs(deadline);
    if (left == 0) {
      error = "the name " + target.host + " was not looked up within " +
              std::to_string(kConnectTimeoutMs / 1000) + " s (its name server does not " +
              "answer?); give its address, such as 127.0.0.1";
      return nullptr;
    }
    pollfd p{lookup->done[0], POLLIN, 0};
    if (pollWithStopSignals(&p, 1, left) == 1) break;
  }
  if (lookup->failed != 0) {
    error = ::gai_strerror(lookup->failed);
    return nullptr;
  }
  return lookup;
}

// Each address the name has, in the resolver's order, until one answers. The name is meant
// to be the board's own machine (127.0.0.1, ::1, localhost), which the resolver answers
// from its files; the bound covers a lookup that goes further and never comes back.
int connectTcp(const ConnectTarget& target, Clock::time_point deadline, std::string& error) {
  const std::shared_ptr<Lookup> lookup = lookUp(target, deadline, error);
  if (!lookup) return -1;
  int fd = -1;
  int lastError = ECONNREFUSED;
  for (const addrinfo* a = lookup->found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    lastError = connectBy(fd, a->ai_addr, a->ai_addrlen, deadline, false);
    if (lastError != 0 || blocking(fd) < 0) {
      if (lastError == 0) lastError = errno;
      ::close(fd);
      fd = -1;
    }
    if (lastError == kStopped) break;
  }
  if (fd < 0) error = describe(lastError);
  return fd;
}

}  // namespace

int connectToBoard(const ConnectTarget& target, int timeoutMs, std::string& error) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  return target.kind == ConnectTarget::Kind::kUnix ? connectUnix(target, deadline, error)
                                                   : connectTcp(target, deadline, error);
}

}  // namespace gag

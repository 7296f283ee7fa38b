#include "host/windows/board_connection.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

#include "host/platform.h"
#include "host/windows/console_mode.h"

namespace gag {
namespace {

std::string winsockError(int code) {
  char text[256] = {};
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  std::string message(text, length);
  // System messages end in a full stop and a line break: "Refused.\r\n" becomes "Refused". A code
  // with no text leaves the message empty, and the number is given instead.
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "Winsock error " + std::to_string(code) : message;
}

using Clock = std::chrono::steady_clock;

// What stopped a dial that is not a Winsock error: Ctrl-C, Ctrl-Break or the console closed.
constexpr int kStopped = -1;
// How often a wait on a socket looks at the stop event: select cannot wait on it.
constexpr int kSliceMs = 50;

int leftMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool stopCame() { return WaitForSingleObject(consoleStopEvent(), 0) == WAIT_OBJECT_0; }

std::string describe(int code) {
  return code == kStopped ? "a stop came while it was dialled" : winsockError(code);
}

// Connects `s` (non-blocking) by `deadline`; 0, the Winsock error that stopped it, or kStopped.
int connectBy(SOCKET s, const sockaddr* address, int length, Clock::time_point deadline) {
  if (::connect(s, address, length) == 0) return 0;
  if (WSAGetLastError() != WSAEWOULDBLOCK) return WSAGetLastError();
  for (;;) {
    if (stopCame()) return kStopped;
    const int left = leftMs(deadline);
    if (left == 0) return WSAETIMEDOUT;
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    const int slice = left < kSliceMs ? left : kSliceMs;
    timeval wait{0, slice * 1000};
    const int ready = ::select(0, nullptr, &writable, &failed, &wait);
    if (ready == 0) continue;
    if (ready < 0) return WSAGetLastError();
    int error = 0;
    int size = sizeof error;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) {
      return WSAGetLastError();
    }
    return FD_ISSET(s, &failed) && error == 0 ? WSAECONNREFUSED : error;
  }
}

// A name looked up on a thread of its own, which the door stops waiting for at its deadline
// or a stop: getaddrinfo itself cannot be bounded. The thread owns what it was given with the
// door, so that one left behind still has it.
struct Lookup {
  std::string host, port;
  addrinfo* found = nullptr;
  int failed = 0;
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ~Lookup() {
    if (found != nullptr) ::freeaddrinfo(found);
    if (done != nullptr) CloseHandle(done);
  }
};

addrinfo tcpHints(int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | flags;
  return hints;
}

std::shared_ptr<Lookup> lookUp(const ConnectTarget& target, Clock::time_point deadline,
                               std::string& error) {
  auto lookup = std::make_shared<Lookup>();
  lookup->host = target.host;
  lookup->port = std::to_string(target.port);
  // An address needs no lookup, and gets none.
  const addrinfo numeric = tcpHints(AI_NUMERICHOST);
  if (::getaddrinfo(lookup->host.c_str(), lookup->port.c_str(), &numeric, &lookup->found) == 0) {
    return lookup;
  }
  lookup->found = nullptr;
  const std::string unbounded = "the name " + target.host + " cannot be looked up within a " +
                                "bound here; give its address (such as 127.0.0.1)";
  if (lookup->done == nullptr) {
    error = unbounded;
    return nullptr;
  }
  try {
    std::thread([lookup] {
      const addrinfo hints = tcpHints(0);
      lookup->failed =
          ::getaddrinfo(lookup->host.c_str(), lookup->port.c_str(), &hints, &lookup->found);
      SetEvent(lookup->done);
    }).detach();
  } catch (const std::system_error&) {
    error = unbounded;
    return nullptr;
  }
  const HANDLE waits[] = {lookup->done, consoleStopEvent()};
  const DWORD woke =
      WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(leftMs(deadline)));
  if (woke == WAIT_OBJECT_0 + 1) {
    error = describe(kStopped);
    return nullptr;
  }
  if (woke != WAIT_OBJECT_0) {
    error = "the name " + target.host + " was not looked up within " +
            std::to_string(kConnectTimeoutMs / 1000) + " s (its name server does not " +
            "answer?); give its address, such as 127.0.0.1";
    return nullptr;
  }
  if (lookup->failed != 0) {
    error = winsockError(lookup->failed);
    return nullptr;
  }
  return lookup;
}

}  // namespace

int connectToBoard(const ConnectTarget& target, int timeoutMs, std::string& error) {
  if (target.kind == ConnectTarget::Kind::kUnix) {
    error = "unix: sockets are for boards on Linux and the BSDs; give HOST:PORT";
    return -1;
  }
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
    error = "Winsock does not start";
    return -1;
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const std::shared_ptr<Lookup> lookup = lookUp(target, deadline, error);
  if (!lookup) return -1;
  SOCKET s = INVALID_SOCKET;
  int lastError = WSAECONNREFUSED;
  for (const addrinfo* a = lookup->found; a != nullptr && s == INVALID_SOCKET;
       a = a->ai_next) {
    s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET) {
      lastError = WSAGetLastError();
      continue;
    }
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    lastError = connectBy(s, a->ai_addr, static_cast<int>(a->ai_addrlen), deadline);
    u_long isBlocking = 0;
    if (lastError != 0 || ::ioctlsocket(s, FIONBIO, &isBlocking) != 0) {
      ::closesocket(s);
      s = INVALID_SOCKET;
    }
    if (lastError == kStopped) break;
  }
  if (s == INVALID_SOCKET) {
    error = describe(lastError);
    return -1;
  }
  return static_cast<int>(s);
}

}  // namespace gag

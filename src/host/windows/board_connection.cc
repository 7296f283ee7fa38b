/*
 * Opens a stream connection to a board's host and port and returns the socket as an int, or -1
 * with the reason in `error`. connectToBoard() starts Winsock, resolves the name and tries the
 * addresses in the order found until one connects. Each try goes through connectWithin(), which
 * needs the socket already non-blocking so that its wait can be bounded; the socket is made
 * blocking again before it is returned.
 */
#include "host/windows/board_connection.h"

#include <winsock2.h>
#include <ws2tcpip.h>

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

// Connects `s` (non-blocking) within `timeoutMs`; 0 or the Winsock error that stopped it.
int connectWithin(SOCKET s, const sockaddr* address, int length, int timeoutMs) {
  if (::connect(s, address, length) == 0) return 0;
  if (WSAGetLastError() != WSAEWOULDBLOCK) return WSAGetLastError();
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s, &writable);
  // Winsock reports a failed connect in the third set, not among the writable sockets, so both are
  // watched.
  FD_SET(s, &failed);
  // 2500 ms becomes 2 s and 500000 us.
  timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int ready = ::select(0, nullptr, &writable, &failed, &wait);
  if (ready == 0) return WSAETIMEDOUT;
  if (ready < 0) return WSAGetLastError();
  int error = 0;
  int size = sizeof error;
  if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) {
    return WSAGetLastError();
  }
  return FD_ISSET(s, &failed) && error == 0 ? WSAECONNREFUSED : error;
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
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(target.port);
  if (const int failed = ::getaddrinfo(target.host.c_str(), port.c_str(), &hints, &found);
      failed != 0) {
    error = winsockError(failed);
    return -1;
  }
  SOCKET s = INVALID_SOCKET;
  int lastError = WSAECONNREFUSED;
  // The limit holds for each address, not for the whole loop: three silent addresses at 5000 ms
  // take about 15 s.
  for (const addrinfo* a = found; a != nullptr && s == INVALID_SOCKET; a = a->ai_next) {
    s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET) {
      lastError = WSAGetLastError();
      continue;
    }
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    lastError = connectWithin(s, a->ai_addr, static_cast<int>(a->ai_addrlen), timeoutMs);
    u_long isBlocking = 0;
    if (lastError != 0 || ::ioctlsocket(s, FIONBIO, &isBlocking) != 0) {
      ::closesocket(s);
      s = INVALID_SOCKET;
    }
  }
  ::freeaddrinfo(found);
  if (s == INVALID_SOCKET) {
    error = winsockError(lastError);
    return -1;
  }
  return static_cast<int>(s);
}

}  // namespace gag

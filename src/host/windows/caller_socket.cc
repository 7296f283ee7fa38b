#include "host/windows/caller_socket.h"

#include <windows.h>
#include <ws2tcpip.h>

namespace gag {

namespace {

bool startWinsock() {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

// The door's own copy of the socket `handle`, or INVALID_SOCKET.
SOCKET duplicate(int handle) {
  WSAPROTOCOL_INFOW info{};
  const auto board = static_cast<SOCKET>(static_cast<unsigned>(handle));
  if (WSADuplicateSocketW(board, GetCurrentProcessId(), &info) != 0) return INVALID_SOCKET;
  return WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0, 0);
}

}  // namespace

bool isCallerSocket(int handle) {
  if (handle < 0 || !startWinsock()) return false;
  const SOCKET own = duplicate(handle);
  bool connected = false;
  if (own != INVALID_SOCKET) {
    int type = 0;
    int length = sizeof type;
    BOOL listening = FALSE;
    int listeningLength = sizeof listening;
    connected =
        getsockopt(own, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0 &&
        type == SOCK_STREAM &&
        getsockopt(own, SOL_SOCKET, SO_ACCEPTCONN, reinterpret_cast<char*>(&listening),
                   &listeningLength) == 0 &&
        !listening;
    closesocket(own);
  }
  WSACleanup();
  return connected;
}

namespace {

// "ADDRESS:PORT" of a peer's address as getpeername gave it, in the form the POSIX door writes.
std::string peerText(const sockaddr_storage& peer) {
  char text[INET6_ADDRSTRLEN] = "";
  if (peer.ss_family == AF_INET) {
    const auto& in4 = reinterpret_cast<const sockaddr_in&>(peer);
    if (inet_ntop(AF_INET, &in4.sin_addr, text, sizeof text) == nullptr) return "";
    return std::string(text) + ":" + std::to_string(ntohs(in4.sin_port));
  }
  if (peer.ss_family != AF_INET6) return "";
  const auto& in6 = reinterpret_cast<const sockaddr_in6&>(peer);
  const std::string port = std::to_string(ntohs(in6.sin6_port));
  if (IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr)) {
    if (inet_ntop(AF_INET, &in6.sin6_addr.s6_addr[12], text, sizeof text) == nullptr) return "";
    return std::string(text) + ":" + port;
  }
  if (inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text) == nullptr) return "";
  return "[" + std::string(text) + "]:" + port;
}

}  // namespace

std::string callerSocketPeer(int handle) {
  if (handle < 0 || !startWinsock()) return "";
  // Asked of the door's own copy, as everything else is: an inherited handle may answer only
  // recv and select.
  std::string text;
  const SOCKET own = duplicate(handle);
  if (own != INVALID_SOCKET) {
    sockaddr_storage peer{};
    int size = sizeof peer;
    if (getpeername(own, reinterpret_cast<sockaddr*>(&peer), &size) == 0) text = peerText(peer);
    closesocket(own);
  }
  WSACleanup();
  return text;
}

bool CallerSocket::open(int handle, std::string* error) {
  started_ = startWinsock();
  if (!started_) {
    *error = "Winsock cannot start";
    return false;
  }
  socket_ = duplicate(handle);
  if (socket_ == INVALID_SOCKET) {
    *error = "cannot take over socket handle " + std::to_string(handle) + " (Winsock error " +
             std::to_string(WSAGetLastError()) + ")";
    return false;
  }
  event_ = WSACreateEvent();
  // Also makes the socket non-blocking, so no send or recv can hold the door.
  if (event_ == WSA_INVALID_EVENT ||
      WSAEventSelect(socket_, event_, FD_READ | FD_WRITE | FD_CLOSE) != 0) {
    *error = "cannot wait on socket handle " + std::to_string(handle);
    return false;
  }
  return true;
}

int CallerSocket::receive(char* buffer, std::size_t size) {
  const int n = recv(socket_, buffer, static_cast<int>(size), 0);
  if (n >= 0) return n;
  const int error = WSAGetLastError();
  return error == WSAEWOULDBLOCK || error == WSAEINTR ? -1 : 0;
}

int CallerSocket::send(const char* data, std::size_t size) {
  const int n = ::send(socket_, data, static_cast<int>(size), 0);
  if (n >= 0) return n;
  return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
}

bool CallerSocket::takeEvents() {
  WSANETWORKEVENTS events{};
  if (WSAEnumNetworkEvents(socket_, event_, &events) != 0) return true;
  return (events.lNetworkEvents & (FD_READ | FD_CLOSE)) != 0;
}

void CallerSocket::close() {
  if (socket_ != INVALID_SOCKET) {
    // The copy shares the board's socket and its blocking mode: the board gets its socket back
    // blocking, as sockets are made, with no events selected.
    WSAEventSelect(socket_, nullptr, 0);
    u_long blocking = 0;
    ioctlsocket(socket_, FIONBIO, &blocking);
    closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
  if (event_ != nullptr && event_ != WSA_INVALID_EVENT) WSACloseEvent(event_);
  event_ = nullptr;
  if (started_) WSACleanup();
  started_ = false;
}

}  // namespace gag

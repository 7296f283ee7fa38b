// The door's copy of the board's socket, under wine or Windows: which handles
// count as the caller's socket, and that the board's own handle still works,
// blocking, once the door's copy is closed.
#include "host/windows/caller_socket.h"

#include <gtest/gtest.h>
#include <ws2tcpip.h>

#include <string>

namespace gag::test {
namespace {

class Winsock {
 public:
  Winsock() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~Winsock() { WSACleanup(); }
};

int handleOf(SOCKET s) { return static_cast<int>(s); }

// A listener on 127.0.0.1 (or ::1) and both ends of one connection to it.
struct Loopback {
  SOCKET listener = INVALID_SOCKET, client = INVALID_SOCKET, accepted = INVALID_SOCKET;
  explicit Loopback(int family = AF_INET) {
    listener = socket(family, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_storage address{};
    int length = sizeof(sockaddr_in);
    if (family == AF_INET6) {
      auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
      in6.sin6_family = AF_INET6;
      in6.sin6_addr = in6addr_loopback;
      length = sizeof in6;
    } else {
      auto& in4 = reinterpret_cast<sockaddr_in&>(address);
      in4.sin_family = AF_INET;
      in4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    const int size = length;
    bind(listener, reinterpret_cast<sockaddr*>(&address), size);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    client = socket(family, SOCK_STREAM, IPPROTO_TCP);
    connect(client, reinterpret_cast<sockaddr*>(&address), size);
    accepted = accept(listener, nullptr, nullptr);
  }
  // The client's port, as the accepted end sees its peer.
  int clientPort() const {
    sockaddr_storage local{};
    int length = sizeof local;
    getsockname(client, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(local).sin6_port
                                             : reinterpret_cast<sockaddr_in&>(local).sin_port);
  }
  ~Loopback() {
    for (SOCKET s : {listener, client, accepted}) {
      if (s != INVALID_SOCKET) closesocket(s);
    }
  }
};

TEST(CallerSocket, OnlyAConnectedStreamSocketIsTheCallers) {
  Winsock winsock;
  Loopback tcp;
  ASSERT_NE(tcp.accepted, INVALID_SOCKET);
  const SOCKET udp = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  EXPECT_TRUE(isCallerSocket(handleOf(tcp.accepted)));
  EXPECT_TRUE(isCallerSocket(handleOf(tcp.client)));
  EXPECT_FALSE(isCallerSocket(handleOf(tcp.listener))) << "a board's listening socket";
  EXPECT_FALSE(isCallerSocket(handleOf(udp)));
  EXPECT_FALSE(isCallerSocket(-1));
  const HANDLE file = CreateFileW(L"NUL", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(isCallerSocket(static_cast<int>(reinterpret_cast<intptr_t>(file))))
      << "a handle that is no socket";
  CloseHandle(file);
  closesocket(udp);
}

// The log line's from=: the caller's end of the board's socket, IPv4 and IPv6 alike, and
// nothing for a handle that has no peer.
TEST(CallerSocket, PeerIsTheCallersAddressAndPort) {
  Winsock winsock;
  Loopback v4;
  ASSERT_NE(v4.accepted, INVALID_SOCKET);
  EXPECT_EQ(callerSocketPeer(handleOf(v4.accepted)),
            "127.0.0.1:" + std::to_string(v4.clientPort()));
  Loopback v6(AF_INET6);
  ASSERT_NE(v6.accepted, INVALID_SOCKET);
  EXPECT_EQ(callerSocketPeer(handleOf(v6.accepted)), "[::1]:" + std::to_string(v6.clientPort()));
  EXPECT_EQ(callerSocketPeer(handleOf(v4.listener)), "") << "a listening socket has no peer";
  EXPECT_EQ(callerSocketPeer(-1), "");
  // Asked at the run's end, while the door's own copy is still open.
  CallerSocket door;
  std::string error;
  ASSERT_TRUE(door.open(handleOf(v4.accepted), &error)) << error;
  EXPECT_EQ(callerSocketPeer(handleOf(v4.accepted)),
            "127.0.0.1:" + std::to_string(v4.clientPort()));
}

TEST(CallerSocket, CopyTalksToTheCallerAndTheBoardsHandleWorksAfterIt) {
  Winsock winsock;
  Loopback tcp;
  ASSERT_NE(tcp.accepted, INVALID_SOCKET);
  {
    CallerSocket door;
    std::string error;
    ASSERT_TRUE(door.open(handleOf(tcp.accepted), &error)) << error;
    char buffer[16];
    EXPECT_EQ(door.receive(buffer, sizeof buffer), -1) << "nothing sent yet, and no waiting";
    ASSERT_EQ(door.send("frame", 5), 5);
    char got[8] = {};
    ASSERT_EQ(recv(tcp.client, got, sizeof got, 0), 5);
    EXPECT_EQ(std::string(got, 5), "frame");
    ASSERT_EQ(send(tcp.client, "\r", 1, 0), 1);
    ASSERT_EQ(WaitForSingleObject(door.event(), 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(door.takeEvents());
    EXPECT_EQ(door.receive(buffer, sizeof buffer), 1);
    EXPECT_EQ(buffer[0], '\r');
  }
  // The board goes on: its handle sends, and waits for the caller as a blocking socket does.
  ASSERT_EQ(send(tcp.accepted, "board", 5, 0), 5);
  char got[8] = {};
  ASSERT_EQ(recv(tcp.client, got, sizeof got, 0), 5);
  ASSERT_EQ(send(tcp.client, "k", 1, 0), 1);
  EXPECT_EQ(recv(tcp.accepted, got, 1, 0), 1) << "the board's recv did not wait for the key";
  EXPECT_EQ(got[0], 'k');
}

TEST(CallerSocket, CallerHangingUpReadsAsTheEnd) {
  Winsock winsock;
  Loopback tcp;
  CallerSocket door;
  std::string error;
  ASSERT_TRUE(door.open(handleOf(tcp.accepted), &error)) << error;
  closesocket(tcp.client);
  tcp.client = INVALID_SOCKET;
  ASSERT_EQ(WaitForSingleObject(door.event(), 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(door.takeEvents());
  char buffer[4];
  EXPECT_EQ(door.receive(buffer, sizeof buffer), 0);
}

}  // namespace
}  // namespace gag::test

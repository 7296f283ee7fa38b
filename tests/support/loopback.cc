/*
 * Listens on loopback at a port the kernel picks and makes both ends of a connection within one
 * process. The constructor stores the port, and connect dials it, so a client needs no fixed
 * number. Each descriptor sits in a UniqueFd and is close-on-exec from its creation.
 */
#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

namespace gag::test {

LoopbackListener::LoopbackListener() {
  fd_ = UniqueFd(checked(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), "socket"));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  checked(bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), "bind");
  checked(listen(fd_.get(), 8), "listen");
  socklen_t length = sizeof address;
  // Port 0 let bind choose, so the number must be read back afterwards.
  checked(getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length), "getsockname");
  port_ = ntohs(address.sin_port);
}

UniqueFd LoopbackListener::accept(Ms timeout) {
  pollfd fd{fd_.get(), POLLIN, 0};
  // A timeout and a failed poll both end as an empty descriptor.
  if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return UniqueFd();
  return UniqueFd(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
}

UniqueFd LoopbackListener::connect() {
  UniqueFd client(checked(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), "socket"));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port_));
  checked(::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address),
          "connect");
  return client;
}

std::pair<UniqueFd, UniqueFd> loopbackTcpPair() {
  LoopbackListener listener;
  // One thread can connect before accepting: the kernel completes the connection into the listen
  // queue.
  UniqueFd client = listener.connect();
  UniqueFd server = listener.accept();
  if (server.get() < 0) failWithErrno("accept");
  return {std::move(client), std::move(server)};
}

}  // namespace gag::test

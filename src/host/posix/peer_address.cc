/*
 * Asks the kernel for the other end of a connected socket and formats it as text, giving an empty
 * string when a step fails or the family is not IP.
 */
#include "host/posix/peer_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace gag {

std::string peerAddress(int fd) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return "";
  char text[INET6_ADDRSTRLEN] = "";
  if (peer.ss_family == AF_INET) {
    const auto& in4 = reinterpret_cast<const sockaddr_in&>(peer);
    if (inet_ntop(AF_INET, &in4.sin_addr, text, sizeof text) == nullptr) return "";
    return std::string(text) + ":" + std::to_string(ntohs(in4.sin_port));
  }
  if (peer.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(peer);
    const uint16_t port = ntohs(in6.sin6_port);
    if (IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr)) {
      if (inet_ntop(AF_INET, &in6.sin6_addr.s6_addr[12], text, sizeof text) == nullptr) return "";
      return std::string(text) + ":" + std::to_string(port);
    }
    if (inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text) == nullptr) return "";
    return "[" + std::string(text) + "]:" + std::to_string(port);
  }
  return "";
}

}  // namespace gag

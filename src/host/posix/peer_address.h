// Where a socket caller called from, for the sysop's log line.
#pragma once

#include <string>

namespace gag {

/// The address and port at the other end of socket `fd`: "192.0.2.7:40112", "[2001:db8::1]:40112"
/// (an IPv4 caller of an IPv6 socket as IPv4); empty for a local (Unix) socket or no socket.
std::string peerAddress(int fd);

}  // namespace gag

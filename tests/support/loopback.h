// Loopback TCP for the end-to-end tests: a listener on 127.0.0.1 and both
// ends of one connection, for runs where the caller comes over the network.
#pragma once

#include <utility>

#include "test_support.h"

namespace gag::test {

/// A TCP listener on 127.0.0.1 at an ephemeral port.
class LoopbackListener {
 public:
  LoopbackListener();
  /// The port it listens on.
  int port() const { return port_; }
  /// The listening descriptor itself.
  int fd() const { return fd_.get(); }
  /// A connection accepted within `timeout`, or an empty descriptor.
  UniqueFd accept(Ms timeout = kHangGuard);
  /// A client connection to this listener.
  UniqueFd connect();

 private:
  UniqueFd fd_;
  int port_ = 0;
};

/// Both ends of one loopback TCP connection: {client side, accepted side}.
std::pair<UniqueFd, UniqueFd> loopbackTcpPair();

}  // namespace gag::test

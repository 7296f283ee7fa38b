// Where --connect dials: a board that listens and waits for its door (WWIV's
// "Listen Socket Port" and "Listen UNIX Socket" exec modes) names a TCP port or
// a UNIX socket's path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gag {

/// A place to connect to.
struct ConnectTarget {
  enum class Kind { kTcp, kUnix };
  Kind kind = Kind::kTcp;
  std::string host;  ///< kTcp: a name or address, IPv6 without its brackets.
  int port = 0;      ///< kTcp: 1 to 65535.
  std::string path;  ///< kUnix: the socket's path.

  /// As the sysop wrote it: "127.0.0.1:2323", "[::1]:2323", "unix:/tmp/wwiv.sock".
  std::string text() const;
};

/// "HOST:PORT", "[IPV6]:PORT" or "unix:PATH"; nullopt for anything else.
std::optional<ConnectTarget> parseConnectTarget(std::string_view text);

}  // namespace gag

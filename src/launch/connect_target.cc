/*
 * Reads a dial address into a ConnectTarget and writes one back as text; hosts are stored without
 * brackets, and a colon in the host is what makes text() add them.
 */
#include "launch/connect_target.h"

#include "wire/whole_number.h"

namespace gag {

std::string ConnectTarget::text() const {
  if (kind == Kind::kUnix) return "unix:" + path;
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<ConnectTarget> parseConnectTarget(std::string_view text) {
  ConnectTarget target;
  // Tested before the port split, so "unix:2323" is the path "2323", not a host named "unix".
  if (text.starts_with("unix:")) {
    target.kind = ConnectTarget::Kind::kUnix;
    target.path = text.substr(5);
    if (target.path.empty()) return std::nullopt;
    return target;
  }
  // The last colon ends the host: "[::1]:2323" splits into "[::1]" and "2323".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  if (host.starts_with('[') && host.ends_with(']')) {
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return std::nullopt;  // an IPv6 address needs its brackets, or the port is ambiguous
  }
  const std::optional<int> port = parseWholeNumber(text.substr(colon + 1), 1, 65535);
  // Checked after the brackets come off, so "[]:2323" is refused like ":2323".
  if (host.empty() || !port) return std::nullopt;
  target.host = host;
  target.port = *port;
  return target;
}

}  // namespace gag

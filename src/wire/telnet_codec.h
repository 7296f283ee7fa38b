// The telnet layer of a connection whose socket is the caller's own telnet
// session (RFC 854/855): asks the client for character-at-a-time mode and,
// if told to, for its window size (RFC 1073) and terminal type (RFC 1091);
// answers its option requests by RFC 1143; strips protocol bytes from what
// the caller types and escapes IAC in what the door sends. Line ends pass
// through untouched both ways. Pure: bytes in, bytes out, no system calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "wire/telnet_options.h"

namespace gag {

/// The caller's window as its client reported it (NAWS); 0 means "not known" in either field.
struct TelnetWindow {
  int columns = 0;
  int rows = 0;
  bool operator==(const TelnetWindow&) const = default;
};

class TelnetCodec {
 public:
  /// Receives every byte bound for the network, in order.
  using Sink = std::function<void(std::string_view)>;
  /// The longest terminal type kept; RFC 1091 allows 40 characters.
  static constexpr std::size_t kMaxTerminalType = 40;

  /// A codec that writes its output to `toNetwork`; nothing is sent until start().
  explicit TelnetCodec(Sink toNetwork);

  /// Offers WILL ECHO and WILL SGA and asks DO SGA, and with `askTerminal` DO NAWS and DO TTYPE;
  /// calling it again sends nothing more.
  void start(bool askTerminal = false);
  /// Parses bytes read from the network, appending the caller's data bytes to `data`;
  /// negotiation answers go to the sink before it returns.
  void receive(std::string_view fromNetwork, std::string& data);
  /// Sends the door's bytes with each 0xFF doubled; CR and LF are left as they are.
  void send(std::string_view data);

  /// The window size from the client's latest NAWS report, if any came.
  std::optional<TelnetWindow> window() const { return window_; }
  /// The terminal type the client named (as sent, at most kMaxTerminalType bytes); empty if none.
  const std::string& terminalType() const { return terminalType_; }
  /// Whether the window size or terminal type that start(true) asked for is still unanswered.
  bool awaitingTerminal() const;
  /// Whether the window size that start(true) asked for is still unanswered.
  bool awaitingWindow() const;

 private:
  enum class State : uint8_t { kData, kIac, kNegotiate, kSbOption, kSbData, kSbIac };

  /// Whether `option`, asked for by start(true), is neither refused nor `reported` yet.
  bool awaiting(unsigned char option, bool reported) const;
  /// Acts on the byte after an IAC outside a subnegotiation.
  void command(unsigned char byte, std::string& data);
  void keepSubnegotiationByte(unsigned char byte);
  void endSubnegotiation();

  Sink sink_;
  TelnetOptions options_;
  bool started_ = false;
  bool askedTerminal_ = false;
  State state_ = State::kData;
  unsigned char verb_ = 0;      // WILL, WONT, DO or DONT awaiting its option
  unsigned char sbOption_ = 0;  // the option of the subnegotiation being read
  std::size_t sbLength_ = 0;    // its length so far, IAC IAC counted once
  std::string sb_;              // its first bytes, as many as any the door reads
  std::optional<TelnetWindow> window_;
  std::string terminalType_;
  bool terminalTypeAnswered_ = false;
};

}  // namespace gag

// Option negotiation for one telnet connection by the "Q method" of RFC 1143:
// each option has a state per side (NO, YES, WANTNO, WANTYES, and a queued
// opposite request while a WANT state waits), so an agreement is never
// answered again, a refusal never starts a loop, and a request crossing the
// other side's is settled once. Pure bookkeeping: answers go into a string.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace gag {

/// Telnet command and option codes, as they go on the wire.
namespace telnet {
inline constexpr unsigned char kSe = 240, kNop = 241, kSb = 250, kWill = 251, kWont = 252,
                               kDo = 253, kDont = 254, kIac = 255;
inline constexpr unsigned char kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31, kCompress = 85,
                               kCompress2 = 86;
}  // namespace telnet

/// Which end of the connection performs an option: the door itself, or the client.
enum class TelnetSide : uint8_t { kUs, kHim };

/// Whether a received negotiation turned the option it concerns on or off (RFC 1143 YES).
enum class OptionChange : uint8_t { kNone, kEnabled, kDisabled };

class TelnetOptions {
 public:
  /// A table where the door performs `ours` and lets the client perform `his`; all else is refused.
  TelnetOptions(std::initializer_list<unsigned char> ours,
                std::initializer_list<unsigned char> his);

  /// Takes a received WILL, WONT, DO or DONT for `option`; appends any answer to `out`.
  OptionChange receive(unsigned char command, unsigned char option, std::string& out);
  /// Asks for `option` on `side` to be turned on or off; appends the request to `out` if one is
  /// due.
  void request(TelnetSide side, unsigned char option, bool on, std::string& out);

  /// Whether `option` is on for `side`.
  bool enabled(TelnetSide side, unsigned char option) const;
  /// Whether a request about `option` on `side` still waits for the other end's answer.
  bool waiting(TelnetSide side, unsigned char option) const;

 private:
  enum State : uint8_t { kNo, kYes, kWantNo, kWantYes };
  struct Option {
    State us = kNo, him = kNo;
    bool usQueued = false, himQueued = false;  // the opposite is asked for once the WANT settles
    bool usAllowed = false, himAllowed = false;
  };

  std::array<Option, 256> options_{};
};

}  // namespace gag

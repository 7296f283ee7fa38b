// libtelnet, set up to take and refuse what the door's own telnet codec does,
// as the reference that codec is compared with: both get the same caller
// bytes and must deliver the same data, answers and terminal reports. Linux
// only, for tests and fuzzing; the door itself does not link libtelnet.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wire/telnet_codec.h"

namespace gag::test {

/// What a telnet codec made of one caller's stream.
struct TelnetOutcome {
  std::string data;  ///< The caller's bytes handed on.
  std::string sent;  ///< Everything sent back: requests and answers.
  std::optional<TelnetWindow> window;
  std::string terminalType;
  /// libtelnet only: it went where the door's codec deliberately does not, so the two are not
  /// compared: it began inflating after a COMPRESS2 marker; or, after an ENVIRON or NEW-ENVIRON
  /// subnegotiation cut short by a command, it skipped that command and read the next byte as
  /// one; or it gave up a subnegotiation longer than its 16 KiB buffer and read the rest of it as
  /// data (told, conservatively, from a stream longer than that buffer).
  bool offCommonGround = false;
};

/// One run of the door's codec: start(askTerminal) first if `start`, then each read in turn.
TelnetOutcome runDoorCodec(bool start, bool askTerminal,
                           const std::vector<std::string_view>& reads);

/// The same run through libtelnet, with the door's option table and its requests at start.
TelnetOutcome runLibtelnet(bool start, bool askTerminal,
                           const std::vector<std::string_view>& reads);

}  // namespace gag::test

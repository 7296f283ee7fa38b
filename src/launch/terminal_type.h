// Which character set a caller's terminal takes, from the name its telnet
// client gives as its terminal type (TTYPE).
#pragma once

#include <optional>
#include <string_view>

#include "launch/door_setup.h"

namespace gag {

/// True for a terminal that takes UTF-8, false for one that takes CP437, nullopt when the name
/// (case-insensitive) says neither.
std::optional<bool> terminalTakesUtf8(std::string_view terminalType);

/// The run's encoding once the client has named its terminal: UTF-8 or CP437 by the name when
/// `setup` leaves the choice to it and the name says which, else `setup`'s own.
EncoderOptions encodingForTerminal(const DoorSetup& setup, std::string_view terminalType);

}  // namespace gag

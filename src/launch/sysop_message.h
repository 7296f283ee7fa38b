// The one way the door words a message for the sysop: every line it writes
// about a problem starts with the program's name, so a board's log or the
// journal shows whose line it is.
#pragma once

#include <string>
#include <string_view>

namespace gag {

/// What every message for the sysop starts with.
inline constexpr std::string_view kMessagePrefix = "gagspinner: ";

/// `text` as a message for the sysop: kMessagePrefix followed by `text` with every control in
/// it shown as '?' (wire/log_text's plainText), no line end.
std::string sysopMessage(std::string_view text);

}  // namespace gag

// Text from files and boards the door does not control (a caller's name, a path, an argument),
// made fit to stand in one field of a log line that other programs split and display.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gag {

/// Whether all of `text` is well-formed UTF-8 (no overlong form, surrogate or cut sequence).
bool wellFormedUtf8(std::string_view text);

/// `text` as valid UTF-8 on one line: read as UTF-8 when it is well-formed, else as CP437. Every
/// control character (C0, DEL, C1), line and paragraph separator and bidirectional control
/// becomes '?', and '"' becomes '\''; cut after `maxChars` characters, never inside one, with
/// "..." when cut.
std::string logFieldText(std::string_view text, std::size_t maxChars);

/// `text` by the same rule, whole and with its quotes: what a message, a dry run or a report
/// shows on the sysop's terminal, where nothing read from outside may act as a control. Line
/// ends ('\n') are kept, so a text of many lines stays one; a CR is '?'.
std::string plainText(std::string_view text);

}  // namespace gag

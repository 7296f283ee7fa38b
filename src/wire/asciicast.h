// The lines of an asciicast v2 file (the format asciinema plays): a header
// line, then one output event per write to the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gag {

/// `text` as the inside of a JSON string: '"', '\\' and control bytes escaped (\u00XX), bytes
/// that are not UTF-8 replaced by U+FFFD.
std::string jsonEscape(std::string_view text);

/// The header line of an 80-column screen of `rows` rows recorded from `unixTime`, newline
/// included; its TERM is `terminal` (a telnet client's name for it, in lower case), or "ansi"
/// when that is empty or no terminal name.
std::string asciicastHeader(int64_t unixTime, int rows = 25, std::string_view terminal = {});

/// One output event line at `millis` after the start, newline included.
std::string asciicastEvent(int64_t millis, std::string_view text);

}  // namespace gag

// How far a run of bytes goes that every charset reads the same: the fast paths of the joke
// reader, the file scan and the caller's encoder, eight bytes at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace gag {

/// How many bytes from the start of `bytes` are ASCII (below 0x80).
std::size_t asciiRun(std::string_view bytes);

/// How many bytes from the start of `bytes` are ASCII other than LF and form feed: what goes
/// to a caller's terminal unchanged whatever its charset and line ends.
std::size_t asciiRunToBreak(std::string_view bytes);

}  // namespace gag

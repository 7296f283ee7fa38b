// Checks on bytes a test captured: escapes for failure messages, pieces in
// order, counts, and the sequences the door is known to write. Portable: no
// system headers, so tests of any layer on any platform may use them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gag::test {

/// Where the door parks the cursor between writes: on the block, row 2 column 1.
inline const std::string kPark = "\x1b[2;1H";

/// Where each frame of the closing animation starts after a one-line joke (row 5).
inline const std::string kFrameAt = "\x1b[5;31H";

/// Empty when every piece occurs in `text` in order, else which one is missing and where.
std::string missingInOrder(std::string_view text, const std::vector<std::string>& pieces);

/// How often `needle` occurs in `text`.
int countOf(std::string_view text, std::string_view needle);

/// `text` with control and high bytes written as C escapes ("\e" for escape, else \xNN).
std::string printable(std::string_view text);

/// The last `count` bytes of `text`, or all of it when shorter.
std::string_view lastBytes(std::string_view text, std::size_t count);

}  // namespace gag::test

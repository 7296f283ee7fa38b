// Boards whose drop files depart from the common layout, told apart by the
// board's name on DOOR32.SYS line 4. Each row says what the board writes and
// why the door reads it that way, so that a board's next version is a row.
#pragma once

#include <string_view>

namespace gag {

/// The unit a board writes DOOR32.SYS line 9 (the time left) in.
enum class TimeUnit { kMinutes, kSeconds };

/// One board (or range of its versions) and how its DOOR32.SYS differs.
struct DropFileQuirk {
  std::string_view boardPrefix;  ///< How line 4 starts, compared without regard to case.
  TimeUnit timeLeftUnit;         ///< The unit of line 9.
  /// Line 1 says local (0) even when the board hands the door its caller's socket, whose
  /// number is on line 2: with standard input no terminal and that descriptor a connected
  /// socket, the socket is the caller.
  bool localTypeWithSocket;
  std::string_view reason;  ///< What the board's own source writes there.
};

/// The first quirk whose prefix starts `boardName` (DOOR32.SYS line 4), or nullptr.
const DropFileQuirk* door32Quirk(std::string_view boardName);

}  // namespace gag

// The last thing a caller reads when a limit ends the run: a notice on a row of
// its own below everything drawn, worded for where the caller goes next.
#pragma once

#include "host/end_reason.h"
#include "launch/door_setup.h"

namespace gag {

/// Where the caller is once the door hands back.
enum class NextStop {
  kBoard,      ///< back at the board that launched the door
  kEndOfCall,  ///< the door is the whole board: the connection closes
  kShell,      ///< a local run: the shell that started it
};

/// How long a notice stays before the door hands back, unless a key or a hang-up comes first.
inline constexpr int kNoticeHoldMs = 3000;

/// Where a run with `setup` hands its caller.
NextStop nextStopAfter(const DoorSetup& setup);

/// The notice for a run that `reason` ended, or null when it ends without one.
const char* closingNoticeText(EndReason reason, NextStop next);

/// The row for the notice: the one below the lowest row drawn, or the screen's last row.
int closingNoticeRow(int lowestRowDrawn, int screenRows);

}  // namespace gag

#include "host/closing_notice.h"

#include <algorithm>

namespace gag {

NextStop nextStopAfter(const DoorSetup& setup) {
  if (setup.board) return NextStop::kBoard;
  // A socket or telnet channel with no board behind it: inetd or systemd started the door
  // for this one connection.
  if (setup.telnet || setup.socket) return NextStop::kEndOfCall;
  return NextStop::kShell;
}

const char* closingNoticeText(EndReason reason, NextStop next) {
  const bool idle = reason == EndReason::kIdleLimit;
  if (!idle && reason != EndReason::kTimeLimit) return nullptr;
  switch (next) {
    case NextStop::kBoard:
      return idle ? "No key for too long: back to the board."
                  : "Your time is up: back to the board.";
    case NextStop::kEndOfCall:
      return idle ? "No key for too long: the call ends here. Goodbye!"
                  : "Your time is up: the call ends here. Goodbye!";
    case NextStop::kShell:
      return idle ? "No key for too long: Gag Spinner ends." : "Your time is up: Gag Spinner ends.";
  }
  return nullptr;
}

int closingNoticeRow(int lowestRowDrawn, int screenRows) {
  return std::clamp(lowestRowDrawn + 1, 1, std::max(screenRows, 1));
}

}  // namespace gag

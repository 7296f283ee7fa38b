/*
 * Turns an end reason into a short fixed text, which a SessionEnded also carries as its what()
 * message beside the reason itself.
 */
#include "host/end_reason.h"

namespace gag {

SessionEnded::SessionEnded(EndReason reason)
    : std::runtime_error(endReasonName(reason)), reason_(reason) {}

const char* endReasonName(EndReason reason) {
  switch (reason) {
    case EndReason::kHangUp:
      return "hang-up";
    case EndReason::kIdleLimit:
      return "idle limit";
    case EndReason::kTimeLimit:
      return "time limit";
    case EndReason::kSignal:
      return "signal";
  }
  return "unknown";
}

}  // namespace gag

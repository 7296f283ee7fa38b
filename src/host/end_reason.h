// How the host ends a run that the door would otherwise go on with: the
// caller hung up, a limit ran out, or a signal asked the door to stop.
#pragma once

#include <stdexcept>

namespace gag {

/// Why a run ended before the caller pressed Enter.
enum class EndReason { kHangUp, kIdleLimit, kTimeLimit, kSignal };

/// Thrown by the real host out of a pause or a poll; main catches it and exits 0.
class SessionEnded : public std::runtime_error {
 public:
  explicit SessionEnded(EndReason reason);
  /// What ended the run.
  EndReason reason() const { return reason_; }

 private:
  EndReason reason_;
};

/// A short name for `reason`, for logs and tests.
const char* endReasonName(EndReason reason);

}  // namespace gag

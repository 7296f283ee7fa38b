// The time the work at a run's end may take. A run that ended by itself
// leaves its last writes and what the sysop keeps (the log line, the caller's
// memory) one shared deadline; a stop that came leaves them no wait at all,
// only one try each, so the door is gone within the bounds it promises.
#pragma once

#include <cstdint>

namespace gag {

/// How long the end of a run may wait, all told: its last writes to the caller, then the log
/// line and what else the sysop keeps.
inline constexpr int64_t kEndBudgetMs = 2000;

/// A platform's monotonic clock and its stops (signals, the console's stop event).
class StopClock {
 public:
  virtual ~StopClock() = default;
  /// Milliseconds on a clock that never goes back.
  virtual int64_t nowMs() const = 0;
  /// Whether a stop came: from then on nothing waits.
  virtual bool stopCame() const = 0;
  /// Waits up to `ms`, letting the stops in; a stop ends the wait at once.
  virtual void pause(int64_t ms) = 0;
};

class EndBudget {
 public:
  /// Waits may go on until `untilMs` on `clock`, and not past a stop.
  EndBudget(StopClock& clock, int64_t untilMs) : clock_(clock), untilMs_(untilMs) {}

  /// Milliseconds a wait may still take: 0 once the deadline passed or a stop came.
  int64_t leftMs() const {
    if (clock_.stopCame()) return 0;
    const int64_t left = untilMs_ - clock_.nowMs();
    return left > 0 ? left : 0;
  }
  /// Waits `ms`, or what is left if that is less; false, without waiting, when nothing is left.
  bool pause(int64_t ms) {
    const int64_t left = leftMs();
    if (left == 0) return false;
    clock_.pause(ms < left ? ms : left);
    return true;
  }
  /// The clock, for a wait of the platform's own (a poll on a descriptor).
  StopClock& clock() { return clock_; }

 private:
  StopClock& clock_;
  int64_t untilMs_;
};

}  // namespace gag

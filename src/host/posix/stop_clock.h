// The POSIX host's monotonic clock and stop signals, for the waits at a run's
// end (host/end_budget.h).
#pragma once

#include <cstdint>

#include "host/end_budget.h"
#include "host/posix/monotonic_clock.h"
#include "host/posix/stop_signals.h"

namespace gag {

class StopSignalClock : public StopClock {
 public:
  int64_t nowMs() const override { return monotonicMs(); }
  bool stopCame() const override { return caughtStopSignal() != 0; }
  void pause(int64_t ms) override {
    pollWithStopSignals(nullptr, 0, static_cast<int>(ms < 60000 ? ms : 60000));
  }
};

}  // namespace gag

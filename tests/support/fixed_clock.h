// A clock the test moves by hand, for code that waits within an end budget.
#pragma once

#include <cstdint>

#include "host/end_budget.h"

namespace gag::test {

/// Starts at 1000 ms; a pause moves it on at once; `stopped` plays a stop that came.
class FixedClock : public StopClock {
 public:
  int64_t nowMs() const override { return now; }
  bool stopCame() const override { return stopped; }
  void pause(int64_t ms) override {
    now += ms;
    ++pauses;
  }
  int64_t now = 1000;
  bool stopped = false;
  int pauses = 0;
};

}  // namespace gag::test

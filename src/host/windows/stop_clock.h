// The Windows host's tick count and console stop event, for the waits at a
// run's end (host/end_budget.h).
#pragma once

#include <windows.h>

#include <cstdint>

#include "host/end_budget.h"
#include "host/windows/console_mode.h"

namespace gag {

class ConsoleStopClock : public StopClock {
 public:
  int64_t nowMs() const override { return static_cast<int64_t>(GetTickCount64()); }
  bool stopCame() const override { return caughtConsoleStop() != ConsoleStop::kNone; }
  void pause(int64_t ms) override {
    const DWORD wait = static_cast<DWORD>(ms < 60000 ? (ms > 0 ? ms : 0) : 60000);
    if (HANDLE stop = consoleStopEvent()) {
      WaitForSingleObject(stop, wait);
    } else {
      Sleep(wait);
    }
  }
};

}  // namespace gag

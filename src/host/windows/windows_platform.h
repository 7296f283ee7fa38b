// The Windows door's platform for the door program: its handles' probe,
// WindowsHost, the sysop's sink (standard error, the log file) and the
// console's stop event.
#pragma once

#include "host/platform.h"
#include "host/windows/seen_store.h"
#include "host/windows/stop_clock.h"

namespace gag {

class WindowsPlatform : public Platform {
 public:
  Surroundings probeSurroundings() override;
  std::unique_ptr<SysopSink> openSysopSink(bool boardRun) override;
  std::unique_ptr<PacedHost> openHost(const DoorSetup& setup, SysopReport& sysop) override;
  int connectToBoard(const ConnectTarget& target, std::string& error) override;
  StopClock& stopClock() override { return clock_; }
  SeenStore& seenStore() override { return seen_; }

 private:
  WindowsSeenStore seen_;
  ConsoleStopClock clock_;
};

}  // namespace gag

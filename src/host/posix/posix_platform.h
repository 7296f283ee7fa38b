// The POSIX door's platform for the door program: its descriptors' probe,
// PosixHost, the sysop's sink (standard error, syslog, the log file) and the
// stop signals.
#pragma once

#include "host/platform.h"
#include "host/posix/seen_store.h"
#include "host/posix/stop_clock.h"

namespace gag {

class PosixPlatform : public Platform {
 public:
  Surroundings probeSurroundings() override;
  std::unique_ptr<SysopSink> openSysopSink(bool boardRun) override;
  std::unique_ptr<PacedHost> openHost(const DoorSetup& setup, SysopReport& sysop) override;
  int connectToBoard(const ConnectTarget& target, std::string& error) override;
  StopClock& stopClock() override { return clock_; }
  SeenStore& seenStore() override { return seen_; }

 private:
  PosixSeenStore seen_;
  StopSignalClock clock_;
};

}  // namespace gag

#include "host/door_platform.h"

#include "host/posix/board_connection.h"
#include "host/posix/posix_host.h"
#include "host/posix/seen_store.h"
#include "host/posix/stop_clock.h"
#include "host/posix/surroundings.h"
#include "host/posix/sysop_log.h"

namespace gag {

// The POSIX door: its descriptors' probe, PosixHost, the sysop's sink (standard error, syslog,
// the log file) and the stop signals.
struct DoorPlatform::Parts {
  PosixSeenStore seen;
  StopSignalClock clock;
};

DoorPlatform::DoorPlatform() : parts_(std::make_unique<Parts>()) {}
DoorPlatform::~DoorPlatform() = default;

StopClock& DoorPlatform::stopClock() { return parts_->clock; }

SeenStore& DoorPlatform::seenStore() { return parts_->seen; }

Surroundings DoorPlatform::probeSurroundings() { return gag::probeSurroundings(); }

std::unique_ptr<SysopSink> DoorPlatform::openSysopSink(bool boardRun) {
  return std::make_unique<SysopLog>(boardRun);
}

std::unique_ptr<PacedHost> DoorPlatform::openHost(const DoorSetup& setup, SysopReport& sysop) {
  return std::make_unique<PosixHost>(setup, &sysop);
}

int DoorPlatform::connectToBoard(const ConnectTarget& target, std::string& error) {
  return gag::connectToBoard(target, kConnectTimeoutMs, error);
}

}  // namespace gag

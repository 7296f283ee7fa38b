#include "host/door_platform.h"

#include "host/windows/board_connection.h"
#include "host/windows/seen_store.h"
#include "host/windows/stop_clock.h"
#include "host/windows/surroundings.h"
#include "host/windows/sysop_log.h"
#include "host/windows/windows_host.h"

namespace gag {

// The Windows door: its handles' probe, WindowsHost, the sysop's sink (standard error, the log
// file) and the console's stop event.
struct DoorPlatform::Parts {
  WindowsSeenStore seen;
  ConsoleStopClock clock;
};

DoorPlatform::DoorPlatform() : parts_(std::make_unique<Parts>()) {}
DoorPlatform::~DoorPlatform() = default;

StopClock& DoorPlatform::stopClock() { return parts_->clock; }

SeenStore& DoorPlatform::seenStore() { return parts_->seen; }

Surroundings DoorPlatform::probeSurroundings() { return gag::probeSurroundings(); }

// A board on Windows runs the door with standard error on its own console or log, never on the
// caller's socket: a board's run routes like any other.
std::unique_ptr<SysopSink> DoorPlatform::openSysopSink(bool /*boardRun*/) {
  return std::make_unique<WindowsSysopLog>();
}

std::unique_ptr<PacedHost> DoorPlatform::openHost(const DoorSetup& setup,
                                                     SysopReport& sysop) {
  return std::make_unique<WindowsHost>(setup, &sysop);
}

int DoorPlatform::connectToBoard(const ConnectTarget& target, std::string& error) {
  return gag::connectToBoard(target, kConnectTimeoutMs, error);
}

}  // namespace gag

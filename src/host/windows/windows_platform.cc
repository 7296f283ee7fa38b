#include "host/windows/windows_platform.h"

#include "host/windows/board_connection.h"
#include "host/windows/surroundings.h"
#include "host/windows/sysop_log.h"
#include "host/windows/windows_host.h"

namespace gag {

Surroundings WindowsPlatform::probeSurroundings() { return gag::probeSurroundings(); }

// A board on Windows runs the door with standard error on its own console or log, never on the
// caller's socket: a board's run routes like any other.
std::unique_ptr<SysopSink> WindowsPlatform::openSysopSink(bool /*boardRun*/) {
  return std::make_unique<WindowsSysopLog>();
}

std::unique_ptr<PacedHost> WindowsPlatform::openHost(const DoorSetup& setup,
                                                     SysopReport& sysop) {
  return std::make_unique<WindowsHost>(setup, &sysop);
}

int WindowsPlatform::connectToBoard(const ConnectTarget& target, std::string& error) {
  return gag::connectToBoard(target, kConnectTimeoutMs, error);
}

}  // namespace gag

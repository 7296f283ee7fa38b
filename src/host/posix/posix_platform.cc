#include "host/posix/posix_platform.h"

#include "host/posix/board_connection.h"
#include "host/posix/posix_host.h"
#include "host/posix/surroundings.h"
#include "host/posix/sysop_log.h"

namespace gag {

// Without gag:: the name would find this method itself and recurse without end.
Surroundings PosixPlatform::probeSurroundings() { return gag::probeSurroundings(); }

std::unique_ptr<SysopSink> PosixPlatform::openSysopSink(bool boardRun) {
  return std::make_unique<SysopLog>(boardRun);
}

std::unique_ptr<PacedHost> PosixPlatform::openHost(const DoorSetup& setup, SysopReport& sysop) {
  // The host copies the setup but gets only a pointer to the report.
  return std::make_unique<PosixHost>(setup, &sysop);
}

int PosixPlatform::connectToBoard(const ConnectTarget& target, std::string& error) {
  return gag::connectToBoard(target, kConnectTimeoutMs, error);
}

}  // namespace gag

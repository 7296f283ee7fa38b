// The platform this program is built for, declared once: each platform's folder
// defines its members (host/posix/door_platform.cc, host/windows/door_platform.cc)
// and keeps what only it has, its seen store and its stop clock, in Parts.
#pragma once

#include <memory>
#include <string>

#include "host/platform.h"

namespace gag {

class DoorPlatform final : public Platform {
 public:
  DoorPlatform();
  ~DoorPlatform() override;
  DoorPlatform(const DoorPlatform&) = delete;
  DoorPlatform& operator=(const DoorPlatform&) = delete;

  Surroundings probeSurroundings() override;
  std::unique_ptr<SysopSink> openSysopSink(bool boardRun) override;
  std::unique_ptr<PacedHost> openHost(const DoorSetup& setup, SysopReport& sysop) override;
  int connectToBoard(const ConnectTarget& target, std::string& error) override;
  StopClock& stopClock() override;
  SeenStore& seenStore() override;

 private:
  struct Parts;  // the platform's own: defined where its members are
  std::unique_ptr<Parts> parts_;
};

}  // namespace gag

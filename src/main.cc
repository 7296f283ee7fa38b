// gagspinner: the door program on POSIX.
#include "host/door_platform.h"
#include "host/door_program.h"
#include "host/posix/process_start.h"

#include "build_id.h"

// The release, the commit it was built from and what for: what a sysop quotes in a report.
constexpr char kVersion[] = GAG_VERSION " (commit " GAG_COMMIT ", built for " GAG_PLATFORM ")";

int main(int argc, char** argv) {
  gag::prepareProcess();
  gag::DoorPlatform platform;
  return gag::runDoorProgram(argc, argv, platform, kVersion);
}

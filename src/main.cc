// gagspinner: the door program on POSIX.
#include "host/door_platform.h"
#include "host/door_program.h"
#include "host/posix/process_start.h"

int main(int argc, char** argv) {
  gag::prepareProcess();
  gag::DoorPlatform platform;
  return gag::runDoorProgram(argc, argv, platform, GAG_VERSION);
}

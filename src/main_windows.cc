// gagspinner.exe: the door program on Windows.
#include "host/door_platform.h"
#include "host/door_program.h"

int main(int argc, char** argv) {
  gag::DoorPlatform platform;
  return gag::runDoorProgram(argc, argv, platform, GAG_VERSION);
}

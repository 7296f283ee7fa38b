// gagspinner.exe: the door program on Windows.
#include "host/door_program.h"
#include "host/windows/windows_platform.h"

int main(int argc, char** argv) {
  gag::WindowsPlatform platform;
  return gag::runDoorProgram(argc, argv, platform, GAG_VERSION);
}

// gagspinner: the door program on POSIX.
#include "host/door_program.h"
#include "host/posix/fatal_signals.h"
#include "host/posix/posix_platform.h"

int main(int argc, char** argv) {
  gag::installFatalHandlers();
  gag::PosixPlatform platform;
  return gag::runDoorProgram(argc, argv, platform, GAG_VERSION);
}

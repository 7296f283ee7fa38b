#include "host/posix/process_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/fatal_signals.h"
#include "host/posix/stop_signals.h"

namespace gag {

namespace {
bool closedAtStart[3] = {false, false, false};
}  // namespace

void prepareProcess() {
  // Held from here to the exit, not only while the host runs: a refused run writes its line
  // with nobody perhaps reading standard error, and a storm of SIGTERM must not kill a run
  // between its host's end and its log line.
  installStopSignals();
  installFatalHandlers();
  // A descriptor left closed by whoever started the door would be the next file it opens:
  // the recording as standard output would get the caller's bytes, the joke file as standard
  // input would be read as keys. /dev/null reads as a caller who hung up.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closedAtStart[fd] = true;
    const int opened = open("/dev/null", O_RDWR | O_NOCTTY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

bool startedClosed(int fd) { return fd >= 0 && fd <= 2 && closedAtStart[fd]; }

}  // namespace gag

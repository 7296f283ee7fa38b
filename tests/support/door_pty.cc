// The program on a pty of its own, as a board's caller or a local terminal.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>

#include "door_process.h"

namespace gag::test {

std::unique_ptr<DoorProcess> DoorProcess::onPty(DoorSpawn spawn, const termios* settings) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(spawn.ptyRows);
  size.ws_col = 80;
  checked(openpty(&master, &slave, nullptr, settings, &size), "openpty");
  UniqueFd masterFd(master), slaveFd(slave);
  // openpty takes no close-on-exec flag, so both ends are marked here; the copies dup2 places in
  // the child come without the mark.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  spawn.fds[0] = slave;
  // Keeps a descriptor 1 the test has already chosen, while descriptor 0 is overwritten.
  spawn.fds.try_emplace(1, slave);
  if (!spawn.stderrApart) spawn.fds[2] = slave;
  spawn.controllingTerminal = true;
  termios initial{};
  // Read before the start, while the program cannot yet have changed them.
  checked(tcgetattr(slave, &initial), "tcgetattr");
  auto door = start(std::move(spawn), std::move(masterFd));
  // terminalSettings reads through this descriptor, so it must outlive the start.
  door->slave_ = std::move(slaveFd);
  door->initialSettings_ = initial;
  return door;
}

termios DoorProcess::terminalSettings() const {
  termios settings{};
  if (tcgetattr(slave_.get(), &settings) != 0) failWithErrno("tcgetattr");
  return settings;
}

}  // namespace gag::test

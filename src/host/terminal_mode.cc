#include "host/terminal_mode.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gag {

bool RawTerminal::enter(int fd, RawModeOptions options) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return false;
  saved_ = settings;
  // Boards hand over a pty in whatever state they like, cooked or raw; the
  // input side is set here in full so neither is relied on. Output
  // processing goes too: the door writes its own CR LF.
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                             ICRNL | IXON | IXOFF | IXANY);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  if (!options.keepSignalKeys) settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  while (tcsetattr(fd, TCSANOW, &settings) != 0) {
    if (errno != EINTR) return false;
  }
  fd_ = fd;
  return true;
}

void RawTerminal::restore() {
  if (fd_ < 0) return;
  // TCSADRAIN would wait for a caller who no longer reads; the settings
  // must come back even then.
  while (tcsetattr(fd_, TCSANOW, &saved_) != 0 && errno == EINTR) {
  }
  fd_ = -1;
}

bool sameTerminalSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace gag

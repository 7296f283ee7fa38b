#include "host/posix/screen_size.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "door/host_services.h"

namespace gag {

// A pipe or a socket has no size to ask; a joke piece below the screen asks once per piece.
ScreenSize::ScreenSize(int fd) : fd_(isatty(fd) == 1 ? fd : -1) {}

void ScreenSize::setReportedRows(int rows) {
  if (rows > 0) reported_ = std::min<int>(rows, INT16_MAX);
}

int16_t ScreenSize::rows() const {
  if (reported_ > 0) return static_cast<int16_t>(reported_);
  // Asked every time rather than on SIGWINCH: a local terminal may be resized during the run,
  // and the door asks only a few times a joke.
  winsize size{};
  if (fd_ >= 0 && ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) {
    return static_cast<int16_t>(std::min<int>(size.ws_row, INT16_MAX));
  }
  return kDefaultScreenRows;
}

}  // namespace gag

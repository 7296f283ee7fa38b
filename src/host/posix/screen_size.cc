#include "host/posix/screen_size.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace gag {

// A pipe or a socket has no size to ask.
ScreenSize::ScreenSize(int fd) : fd_(isatty(fd) == 1 ? fd : -1) {}

ScreenExtent ScreenSize::extent() const {
  winsize size{};
  if (fd_ < 0 || ioctl(fd_, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

}  // namespace gag

// The size of the terminal or pty the door writes to, asked of it each time:
// a local terminal may be resized during the run.
#pragma once

#include "host/caller_screen.h"

namespace gag {

class ScreenSize {
 public:
  /// A screen for output on `fd`, whose size is asked of it when it is a terminal.
  explicit ScreenSize(int fd);

  /// The terminal's rows and columns now; zeros for a pipe, a file, a socket or a pty never
  /// given a size.
  ScreenExtent extent() const;

 private:
  int fd_;
};

}  // namespace gag

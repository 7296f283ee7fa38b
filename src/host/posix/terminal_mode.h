// Raw keyboard input on the caller's terminal, and the promise to put the
// terminal back exactly as it was however the run ends.
#pragma once

#include <termios.h>

namespace gag {

/// What the door changes on a terminal while it runs.
struct RawModeOptions {
  /// Ctrl-C and friends still raise signals (a local run); Ctrl-Z then gives the terminal back
  /// while the door is stopped.
  bool keepSignalKeys = false;
};

class RawTerminal {
 public:
  RawTerminal() = default;
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;
  ~RawTerminal() { restore(); }

  /// Switches the terminal on `fd` to raw input; false (and no change) when `fd` is no terminal.
  bool enter(int fd, RawModeOptions options);
  /// Puts back the settings saved by enter(); does nothing when nothing was changed.
  void restore();

 private:
  int fd_ = -1;
  termios saved_{};
};

}  // namespace gag

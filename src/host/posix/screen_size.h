// How many rows the caller's screen has: what the caller's own side said (a
// telnet client's window size), else the size of the terminal or pty the door
// writes to, else the PC's 25.
#pragma once

#include <cstdint>

namespace gag {

class ScreenSize {
 public:
  /// A screen for output on `fd`, whose size is asked of it when it is a terminal.
  explicit ScreenSize(int fd);

  /// The rows the caller's side reported; 0 (a client that does not know) is ignored.
  void setReportedRows(int rows);
  /// The caller's rows now, 1 to INT16_MAX.
  int16_t rows() const;

 private:
  int fd_;
  int reported_ = 0;
};

}  // namespace gag

// Small things the end-to-end tests share: descriptors and directories that
// clean up after themselves, deadlines, drop-file text and readable output.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "temp_dir.h"
#include "text_checks.h"

namespace gag::test {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

/// How many times the slack in a wait is stretched: 1, or more when the door and the tests run
/// under an emulator (a cross build's GAG_DOOR_EMULATOR), which also slows the door's start-up.
inline constexpr int kSlowdown = sizeof(GAG_DOOR_EMULATOR) > 1 ? 5 : 1;

/// The longest any single wait in these tests may take; only a hang guard.
inline constexpr Ms kHangGuard{10000 * kSlowdown};

/// `result`, or throws std::runtime_error naming `what` and errno when `result` is negative.
int checked(int result, const char* what);

/// Throws std::runtime_error naming `what` and errno.
[[noreturn]] void failWithErrno(const std::string& what);

/// The time left until `until`, never negative.
Ms left(Clock::time_point until);

/// A descriptor that closes itself.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd() { reset(); }
  /// The descriptor, or -1.
  int get() const { return fd_; }
  /// Closes the descriptor now.
  void reset();

 private:
  int fd_ = -1;
};


/// Empty when `a` and `b` agree in every field, flags, control characters, line discipline and
/// both speeds, else what differs.
std::string termiosDifference(const termios& a, const termios& b);

/// Bytes waiting unread at `fd` (a pipe's or socket's read end, a pty's master), or -1.
int unreadBytes(int fd);

/// The settings a fresh pty starts with on this machine.
termios freshPtySettings();

/// A fresh pty's settings with much changed (cooked, echo, flow control, odd control characters,
/// 2400 baud), as a board might hand over: restoring "raw off" by guess gets it wrong.
termios unusualPtySettings();

/// A pty as shells and boards hand it over: line editing, echo, signal keys, CR to NL, NL to
/// CR NL.
termios cookedPtySettings();

/// Runs `task(0)` to `task(count - 1)` on up to `threads` threads at once and waits for all.
void runInParallel(std::size_t count, unsigned threads,
                   const std::function<void(std::size_t)>& task);

}  // namespace gag::test

#include "host/posix/terminal_mode.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/fatal_signals.h"

namespace gag {

namespace {

// The terminal a local run has made raw, for the job-control handler: Ctrl-Z
// hands the shell its terminal back as it was, and the door takes raw input
// again when it is brought back to the foreground.
volatile sig_atomic_t suspendFd = -1;
termios suspendSaved{};
termios suspendRaw{};
struct sigaction originalStopAction {};

void onTerminalStop(int) {
  const int savedErrno = errno;
  if (suspendFd >= 0) tcsetattr(suspendFd, TCSANOW, &suspendSaved);
  lendCursor(true);
  struct sigaction stopNow {};
  stopNow.sa_handler = SIG_DFL;
  sigemptyset(&stopNow.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &stopNow, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigaction(SIGTSTP, &ours, nullptr);
  if (suspendFd >= 0) tcsetattr(suspendFd, TCSANOW, &suspendRaw);
  lendCursor(false);
  errno = savedErrno;
}

void catchTerminalStop(int fd, const termios& saved, const termios& raw) {
  suspendSaved = saved;
  suspendRaw = raw;
  suspendFd = fd;
  struct sigaction action {};
  action.sa_handler = onTerminalStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, &originalStopAction);
}

void releaseTerminalStop() {
  if (suspendFd < 0) return;
  suspendFd = -1;
  sigaction(SIGTSTP, &originalStopAction, nullptr);
}

}  // namespace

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
  rememberTerminal(fd, saved_);
  if (options.keepSignalKeys) catchTerminalStop(fd, saved_, settings);
  return true;
}

void RawTerminal::restore() {
  if (fd_ < 0) return;
  forgetTerminal();
  releaseTerminalStop();
  // TCSADRAIN would wait for a caller who no longer reads; the settings
  // must come back even then.
  while (tcsetattr(fd_, TCSANOW, &saved_) != 0 && errno == EINTR) {
  }
  fd_ = -1;
}

}  // namespace gag

#include "host/posix/fatal_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "launch/sysop_message.h"

namespace gag {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};
// The others whose default action ends the process: sent by someone (SIGUSR1, SIGUSR2, a
// real-time signal), or by the kernel for a limit or a timer nobody asked the door to keep.
// The stop signals, the slice timer's SIGALRM, SIGPIPE and SIGXFSZ are handled elsewhere.
constexpr int kTerminatingSignals[] = {
    SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
    SIGIO,
};

// Kept ready before anything can go wrong: a handler may read these, never build them.
volatile sig_atomic_t terminalFd = -1;
termios savedSettings{};
volatile sig_atomic_t callerFd = -1;
volatile sig_atomic_t callerIsSocket = 0;
volatile sig_atomic_t reasonGiven = 0;
volatile sig_atomic_t reasonFd = 2;  // where the one line goes, or -1 for nowhere

volatile sig_atomic_t cursorHidden = 0;

constexpr char kPlainColours[] = "\x1b[0m\r\n";
constexpr char kPlainColoursAndCursor[] = "\x1b[0m\x1b[?25h\r\n";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kHideCursor[] = "\x1b[?25l";

void writeAll(int fd, const char* text, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

// One line on standard error, once: std::terminate's reason and then its SIGABRT give one.
void giveReason(const char* what, const char* detail) {
  if (reasonGiven != 0) return;
  reasonGiven = 1;
  // Built by hand: a handler cannot allocate, and sysopMessage does.
  char line[256];
  size_t at = kMessagePrefix.copy(line, kMessagePrefix.size());
  const char* parts[] = {what, detail};
  for (const char* part : parts) {
    // One line whatever an exception's text holds.
    for (; *part != '\0' && at + 1 < sizeof line; ++part) line[at++] = *part == '\n' ? ' ' : *part;
  }
  line[at++] = '\n';
  if (const int fd = reasonFd; fd >= 0) writeAll(fd, line, at);
}

const char* signalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV (a fault in the door)";
    case SIGBUS:
      return "SIGBUS (a fault in the door, or a file cut short under it)";
    case SIGABRT:
      return "SIGABRT";
    case SIGFPE:
      return "SIGFPE (a fault in the door)";
    case SIGILL:
      return "SIGILL (a fault in the door)";
    case SIGUSR1:
      return "SIGUSR1";
    case SIGUSR2:
      return "SIGUSR2";
    case SIGXCPU:
      return "SIGXCPU (the CPU time limit)";
    case SIGVTALRM:
      return "SIGVTALRM";
    case SIGPROF:
      return "SIGPROF";
    case SIGSYS:
      return "SIGSYS (a system call not allowed)";
    case SIGTRAP:
      return "SIGTRAP";
    case SIGIO:
      return "SIGIO";
    default:
#ifdef SIGRTMIN
      if (signal >= SIGRTMIN && signal <= SIGRTMAX) return "a real-time signal";
#endif
      return "a signal";
  }
}

// For the fatal signals and every other one whose default action ends the door: whoever sent
// it, the terminal is the sysop's again before the door is gone.
void onFatalSignal(int signal) {
  rescueTerminal();
  giveReason("ended by ", signalName(signal));
  // SA_RESETHAND has put the default action back: the signal now ends the door as it would
  // have, core dump and all, and the board sees which signal it was.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

[[noreturn]] void onTerminate() {
  rescueTerminal();
  // With no exception at hand, the run-time could not even allocate the one being thrown.
  const char* what = "std::terminate with no exception (out of memory?)";
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
  }
  giveReason("internal error: ", what);
  std::abort();
}

}  // namespace

void installFatalHandlers() {
  struct sigaction action {};
  action.sa_handler = onFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int s : kFatalSignals) sigaction(s, &action, nullptr);
  sigset_t others;
  sigemptyset(&others);
  for (int s : kTerminatingSignals) sigaddset(&others, s);
#ifdef SIGRTMIN
  // The C library keeps the lowest real-time signals for itself; SIGRTMIN is above them.
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&others, s);
#endif
  // A signal the door's parent set to be ignored stays ignored. One call a signal, at every
  // start: the handler goes in and the action before it comes back, and an ignored one is put
  // back at once. They are held meanwhile, so none reaches the handler in between, and putting
  // SIG_IGN back drops one that came.
  sigset_t mask;
  sigprocmask(SIG_BLOCK, &others, &mask);
  const auto install = [&action](int s) {
    struct sigaction before {};
    if (sigaction(s, &action, &before) == 0 &&
        (before.sa_handler != SIG_DFL || (before.sa_flags & SA_SIGINFO) != 0)) {
      sigaction(s, &before, nullptr);
    }
  };
  for (int s : kTerminatingSignals) install(s);
#ifdef SIGRTMIN
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) install(s);
#endif
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  std::set_terminate(onTerminate);
}

void rememberTerminal(int fd, const termios& saved) {
  terminalFd = -1;
  savedSettings = saved;
  terminalFd = fd;
}

void forgetTerminal() { terminalFd = -1; }

void rememberCallerOutput(int fd, bool socket) {
  callerIsSocket = socket ? 1 : 0;
  callerFd = fd;
  // Standard error that is the caller's own channel (the socket under inetd, a board's pty
  // handed over as all three) is no place for the sysop's line: the exit status has to do.
  struct stat err {
  }, out{};
  const bool same = fd >= 0 && ::fstat(2, &err) == 0 && ::fstat(fd, &out) == 0 &&
                    ((err.st_dev == out.st_dev && err.st_ino == out.st_ino) ||
                     (S_ISCHR(err.st_mode) && S_ISCHR(out.st_mode) && err.st_rdev == out.st_rdev));
  reasonFd = same ? -1 : 2;
}

// Only what goes out at once: a caller who stopped reading must not hold a dying door.
void writeNow(int fd, const char* text, size_t size) {
  if (callerIsSocket != 0) {
    // SIGPIPE is ignored while the door runs.
    [[maybe_unused]] const ssize_t n = ::send(fd, text, size, MSG_DONTWAIT);
  } else {
    pollfd room{fd, POLLOUT, 0};
    if (poll(&room, 1, 0) == 1 && (room.revents & POLLOUT) != 0) writeAll(fd, text, size);
  }
}

void rememberCursorHidden(bool hidden) { cursorHidden = hidden ? 1 : 0; }

void lendCursor(bool visible) {
  const int savedErrno = errno;
  if (const int fd = callerFd; fd >= 0 && cursorHidden != 0) {
    if (visible) {
      writeNow(fd, kShowCursor, sizeof kShowCursor - 1);
    } else {
      writeNow(fd, kHideCursor, sizeof kHideCursor - 1);
    }
  }
  errno = savedErrno;
}

void rescueTerminal() {
  const int savedErrno = errno;
  // The colours first, while the terminal is still raw and sends them as they are.
  if (const int fd = callerFd; fd >= 0) {
    callerFd = -1;
    if (cursorHidden != 0) {
      cursorHidden = 0;
      writeNow(fd, kPlainColoursAndCursor, sizeof kPlainColoursAndCursor - 1);
    } else {
      writeNow(fd, kPlainColours, sizeof kPlainColours - 1);
    }
  }
  if (const int fd = terminalFd; fd >= 0) {
    terminalFd = -1;
    tcsetattr(fd, TCSANOW, &savedSettings);
  }
  errno = savedErrno;
}

}  // namespace gag

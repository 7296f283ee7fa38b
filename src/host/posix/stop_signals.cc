#include "host/posix/stop_signals.h"

#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace gag {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr size_t kStopCount = sizeof kStopSignals / sizeof kStopSignals[0];
// Signals whose default action would end the door in the middle of a write: a peer gone
// (EPIPE instead) and a file grown past RLIMIT_FSIZE (EFBIG instead).
constexpr int kIgnored[] = {SIGPIPE, SIGXFSZ};
constexpr size_t kIgnoredCount = sizeof kIgnored / sizeof kIgnored[0];

volatile sig_atomic_t caught = 0;
sigset_t waitMask;      // the mask in force during a wait: stop signals let in
sigset_t blockingMask;  // the same, and the slice timer's SIGALRM, for a call that may block
sigset_t originalMask;  // the mask before installStopSignals
struct sigaction originalActions[kStopCount];
struct sigaction originalIgnored[kIgnoredCount];
struct sigaction originalAlarm;
bool installed = false;

void onStopSignal(int signal) {
  if (caught == 0) caught = signal;
}

// Only there to interrupt a blocked call: SA_RESTART is off.
void onSliceTimer(int) {}

void setSliceTimer(int everyMs) {
  itimerval timer{};
  timer.it_value.tv_usec = static_cast<suseconds_t>(everyMs) * 1000;
  // It fires again and again: should the first tick come before the call has started to
  // block, the next one still ends it.
  timer.it_interval = timer.it_value;
  setitimer(ITIMER_REAL, &timer, nullptr);
}

// A signal let in by the mask change is handled before the call starts and would not
// interrupt it: it is seen here instead. One that lands between that look and the call is
// the slice timer's to end, a slice later.
template <typename Call>
ssize_t blockingWithStopSignals(Call call) {
  if (!installed) return call();
  const sig_atomic_t before = caught;
  setSliceTimer(kBlockingSliceMs);
  sigset_t mask;
  sigprocmask(SIG_SETMASK, &blockingMask, &mask);
  ssize_t result = -1;
  if (caught == before) {
    result = call();
  } else {
    errno = EINTR;
  }
  const int savedErrno = errno;
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  setSliceTimer(0);
  errno = savedErrno;
  return result;
}

}  // namespace

void installStopSignals() {
  if (installed) return;
  sigset_t held;
  sigemptyset(&held);
  for (int s : kStopSignals) sigaddset(&held, s);
  sigaddset(&held, SIGALRM);
  sigprocmask(SIG_BLOCK, &held, &originalMask);
  waitMask = originalMask;
  for (int s : kStopSignals) sigdelset(&waitMask, s);
  sigdelset(&waitMask, SIGALRM);
  blockingMask = waitMask;
  // A poll has its own timeout: SIGALRM is let in only around a call that may block.
  sigaddset(&waitMask, SIGALRM);

  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait must come back to look at the flag
  for (size_t i = 0; i < kStopCount; ++i) {
    sigaction(kStopSignals[i], &action, &originalActions[i]);
  }
  action.sa_handler = onSliceTimer;
  sigaction(SIGALRM, &action, &originalAlarm);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (size_t i = 0; i < kIgnoredCount; ++i) sigaction(kIgnored[i], &ignore, &originalIgnored[i]);
  installed = true;
}

bool stopSignalsInstalled() { return installed; }

int caughtStopSignal() { return caught; }

int pollWithStopSignals(pollfd* fds, nfds_t count, int timeoutMs) {
  if (!installed) return poll(fds, count, timeoutMs);
  timespec timeout{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
  return ppoll(fds, count, timeoutMs < 0 ? nullptr : &timeout, &waitMask);
}

ssize_t writeWithStopSignals(int fd, const void* data, size_t size) {
  return blockingWithStopSignals([&] { return ::write(fd, data, size); });
}

ssize_t readWithStopSignals(int fd, void* data, size_t size) {
  return blockingWithStopSignals([&] { return ::read(fd, data, size); });
}

void uninstallStopSignals() {
  if (!installed) return;
  setSliceTimer(0);
  // A stop signal may be pending, held back since the run last waited: a pty that hangs up
  // wakes the wait with end of input and sends SIGHUP too, which then arrives while the run
  // ends. Let in under its original action it would kill a run that has already ended
  // cleanly; ignoring a pending signal discards it.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (size_t i = 0; i < kStopCount; ++i) {
    sigaction(kStopSignals[i], &ignore, nullptr);
    sigaction(kStopSignals[i], &originalActions[i], nullptr);
  }
  sigaction(SIGALRM, &ignore, nullptr);
  sigaction(SIGALRM, &originalAlarm, nullptr);
  for (size_t i = 0; i < kIgnoredCount; ++i) sigaction(kIgnored[i], &originalIgnored[i], nullptr);
  sigprocmask(SIG_SETMASK, &originalMask, nullptr);
  installed = false;
}

}  // namespace gag

#include "host/posix/stop_signals.h"

#include <csignal>
#include <ctime>

namespace gag {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
volatile sig_atomic_t caught = 0;
sigset_t waitMask;      // the mask in force during a wait: stop signals let in
sigset_t originalMask;  // the mask before installStopSignals
struct sigaction originalActions[sizeof kStopSignals / sizeof kStopSignals[0]];
struct sigaction originalPipeAction;
bool installed = false;

void onStopSignal(int signal) {
  if (caught == 0) caught = signal;
}

}  // namespace

void installStopSignals() {
  if (installed) return;
  sigset_t stops;
  sigemptyset(&stops);
  for (int s : kStopSignals) sigaddset(&stops, s);
  sigprocmask(SIG_BLOCK, &stops, &originalMask);
  waitMask = originalMask;
  for (int s : kStopSignals) sigdelset(&waitMask, s);

  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait must come back to look at the flag
  for (size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i) {
    sigaction(kStopSignals[i], &action, &originalActions[i]);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &originalPipeAction);  // a closed peer shows as EPIPE instead
  installed = true;
}

int caughtStopSignal() { return caught; }

int pollWithStopSignals(pollfd* fds, nfds_t count, int timeoutMs) {
  if (!installed) return poll(fds, count, timeoutMs);
  timespec timeout{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
  return ppoll(fds, count, timeoutMs < 0 ? nullptr : &timeout, &waitMask);
}

void uninstallStopSignals() {
  if (!installed) return;
  // A stop signal may be pending, held back since the run last waited: a pty that hangs up
  // wakes the wait with end of input and sends SIGHUP too, which then arrives while the run
  // ends. Let in under its original action it would kill a run that has already ended
  // cleanly; ignoring a pending signal discards it.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i) {
    sigaction(kStopSignals[i], &ignore, nullptr);
    sigaction(kStopSignals[i], &originalActions[i], nullptr);
  }
  sigaction(SIGPIPE, &originalPipeAction, nullptr);
  sigprocmask(SIG_SETMASK, &originalMask, nullptr);
  installed = false;
}

}  // namespace gag

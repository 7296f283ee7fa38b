// The signals that end a run (SIGINT, SIGTERM, SIGHUP, SIGQUIT). They are
// held back while the door works and let in only while it waits, so a
// signal never lands between a check and the wait that follows it.
#pragma once

#include <poll.h>
#include <signal.h>

namespace gag {

/// Installs the handlers, blocks the signals outside waits and ignores SIGPIPE.
void installStopSignals();

/// The stop signal caught so far, or 0.
int caughtStopSignal();

/// poll(2) that lets the stop signals in for the length of the wait.
int pollWithStopSignals(pollfd* fds, nfds_t count, int timeoutMs);

/// Puts back the signal mask and handlers that installStopSignals replaced.
void uninstallStopSignals();

}  // namespace gag

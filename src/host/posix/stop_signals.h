// The signals that end a run (SIGINT, SIGTERM, SIGHUP, SIGQUIT). They are
// held back while the door works and let in only while it waits: in a poll,
// or in a read or write that may block, which a timer then interrupts at
// least every kBlockingSliceMs. So a signal never lands between a check and
// the wait that follows it, and no call holds the door past a stop signal.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/types.h>

#include <cstddef>

namespace gag {

/// How long a read or write that blocks may go on before it is interrupted and looked at again.
inline constexpr int kBlockingSliceMs = 100;

/// Installs the handlers, blocks the signals outside waits, ignores SIGPIPE and SIGXFSZ.
void installStopSignals();

/// Whether installStopSignals is in force.
bool stopSignalsInstalled();

/// The stop signal caught so far, or 0.
int caughtStopSignal();

/// poll(2) that lets the stop signals in for the length of the wait.
int pollWithStopSignals(pollfd* fds, nfds_t count, int timeoutMs);

/// write(2) that lets the stop signals in and gives up after about kBlockingSliceMs: -1 with
/// errno EINTR when it was interrupted before anything was written, else what write gives.
ssize_t writeWithStopSignals(int fd, const void* data, size_t size);

/// read(2) under the same rules as writeWithStopSignals.
ssize_t readWithStopSignals(int fd, void* data, size_t size);

/// Puts back the signal mask and handlers that installStopSignals replaced.
void uninstallStopSignals();

}  // namespace gag

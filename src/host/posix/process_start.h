// What the door's process sets up before it does anything else, and keeps to
// its exit: which signals it catches, holds or ignores, and standard
// descriptors that are really there.
#pragma once

namespace gag {

/// From main's first line: SIGPIPE and SIGXFSZ ignored (EPIPE and EFBIG instead), the stop
/// signals held and caught for the whole life of the process, the fatal and every other
/// terminating signal set to put the terminal back first; then descriptors 0, 1 and 2, when
/// closed, opened on /dev/null, before anything else can be opened in their place.
void prepareProcess();

/// Whether descriptor `fd` was closed when prepareProcess ran (and is /dev/null since).
bool startedClosed(int fd);

}  // namespace gag

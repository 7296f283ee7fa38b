// --connect on POSIX: dialling a board that listens and waits for its door,
// over TCP or a UNIX socket, within a bounded time.
#pragma once

#include <string>

#include "launch/connect_target.h"

namespace gag {

/// Connects to `target`: the connected, blocking socket's descriptor, or -1 with `error` set.
int connectToBoard(const ConnectTarget& target, int timeoutMs, std::string& error);

}  // namespace gag

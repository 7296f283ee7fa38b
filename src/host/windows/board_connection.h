// --connect on Windows: dialling a board that listens and waits for its door,
// over TCP, within a bounded time. (UNIX sockets are for POSIX boards.)
#pragma once

#include <string>

#include "launch/connect_target.h"

namespace gag {

/// Connects to `target`: the connected, blocking socket's handle, or -1 with `error` set.
int connectToBoard(const ConnectTarget& target, int timeoutMs, std::string& error);

}  // namespace gag

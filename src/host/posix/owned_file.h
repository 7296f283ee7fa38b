// The checks every file the door writes beside other people's files goes
// through on POSIX: a link is never followed, a FIFO or device never opened
// for writing unless the sysop named it, and the file written is the one at
// the path, not one another user put there between a look and an open.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace gag {

/// Flags every open of such a file carries: no link followed, no wait on a FIFO, no terminal.
inline constexpr int kOwnedFileFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

/// errno's words for an open that failed, a link that was not followed said as such.
std::string openFailure(int error);

/// Why the file open at `fd` may not be written: empty for a regular file with one name (or a
/// FIFO, when `fifoToo`); else the words for what it is.
std::string refusedForWriting(int fd, bool fifoToo);

/// Whether `path` names the file open at `fd` now (not removed, not replaced).
bool isFileAtPath(int fd, const std::string& path);

/// The mode a new file beside the memory at `memory` gets: the memory's own, else one
/// group-writable where its folder is group-shared; never writable by others.
mode_t modeBeside(const std::string& memory);

}  // namespace gag

// Finding and reading the board's drop file on disk.
#pragma once

#include <string>

#include "launch/dropfile.h"

namespace gag {

/// Reads and parses `path`, or the door32.sys / door.sys (any case) in it when it is a directory.
DropFileResult readDropFile(const std::string& path);

}  // namespace gag

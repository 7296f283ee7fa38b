// Finding and reading the board's drop file on disk.
#pragma once

#include <string>

#include "launch/dropfile.h"

namespace gag {

/// Reads and parses `path`, or when it is a directory the drop file in it that is this run's
/// (launch/dropfile_choice.h); the result lists the drop files beside the one read.
DropFileResult readDropFile(const std::string& path);

}  // namespace gag

// The file --record writes on POSIX: opened without blocking, so a FIFO that
// nobody reads cannot hold the door, and written in polls that the stop
// signals and a deadline end.
#pragma once

#include <memory>
#include <string>

#include "host/session_recorder.h"

namespace gag {

/// Creates or empties `path` for a recording; nullptr with the reason in `error`. A file it
/// created is removed again if the recording never got a byte into it.
std::unique_ptr<RecordFile> createRecordFile(const std::string& path, std::string* error);

}  // namespace gag

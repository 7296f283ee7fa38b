// The file --record writes on Windows, through the C runtime's descriptors in
// binary mode, so the recording's bytes are the same as on POSIX. A named pipe
// is written from a thread of its own (PipeWriter), so a reader who stops
// reading holds the door no longer than the wait it was given.
#pragma once

#include <memory>
#include <string>

#include "host/session_recorder.h"

namespace gag {

/// Creates or empties `path` for a recording; nullptr with the reason in `error`.
std::unique_ptr<RecordFile> createRecordFile(const std::string& path, std::string* error);

}  // namespace gag

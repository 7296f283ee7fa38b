// Standard output that is a pipe: a write blocks while the reader does not
// read, and Windows offers no wait for room on an anonymous pipe. A thread of
// its own writes each frame, so the host waits for it with a deadline, beside
// its stop event, and a stalled reader cannot hold the door past a limit.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace gag {

class PipeWriter {
 public:
  /// Writes to `out` from a thread of its own.
  explicit PipeWriter(HANDLE out);
  /// Ends the thread; a write still stuck is cancelled, or left to end with the process.
  ~PipeWriter();
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

  enum class Result { kWritten, kPending, kFailed };

  /// Starts writing `bytes` (copied) unless a write is under way, then waits up to `waitMs`
  /// or until `stop` is signalled. kWritten: the bytes given to the last write that ended are
  /// all written (written() says how many); kPending: it goes on; kFailed: the reader is gone.
  Result write(std::string_view bytes, DWORD waitMs, HANDLE stop);
  /// How many bytes the write that ended took.
  std::size_t written() const { return size_; }

 private:
  static DWORD WINAPI writeLoop(void* self);

  HANDLE out_;
  HANDLE work_;  // set by write(): bytes_ wait to be written, or quit_
  HANDLE done_;  // set by the thread when a write has ended
  HANDLE thread_ = nullptr;
  std::string bytes_;
  std::size_t size_ = 0;
  bool busy_ = false;
  bool failed_ = false;  // written by the thread before it sets done_
  bool quit_ = false;
};

}  // namespace gag

// Standard input that is a pipe or a file: Windows cannot wait on those beside
// other handles, so a thread of its own reads them and signals an event.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>

namespace gag {

class PipeReader {
 public:
  /// Starts reading `in` at once.
  explicit PipeReader(HANDLE in);
  /// Leaves a read that is still waiting to end with the process.
  ~PipeReader();
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  /// Signalled while bytes or the end of input wait to be taken.
  HANDLE event() const { return ready_; }
  /// Moves the bytes read so far onto `into`; true once the input has ended and all is taken.
  bool take(std::string& into);

 private:
  static DWORD WINAPI readLoop(void* self);

  HANDLE in_;
  HANDLE ready_;
  HANDLE thread_ = nullptr;
  std::mutex mutex_;
  std::string bytes_;
  bool ended_ = false;
};

}  // namespace gag

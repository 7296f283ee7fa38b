#include "host/windows/pipe_reader.h"

namespace gag {

PipeReader::PipeReader(HANDLE in) : in_(in), ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  thread_ = CreateThread(nullptr, 0, readLoop, this, 0, nullptr);
  if (thread_ == nullptr) {
    ended_ = true;
    SetEvent(ready_);
  }
}

PipeReader::~PipeReader() {
  if (thread_ != nullptr) {
    // A read that waits on a pipe nobody writes to cannot be ended from here everywhere; the
    // thread is left to end with the process, and keeps its own state alive until then.
    CancelSynchronousIo(thread_);
    if (WaitForSingleObject(thread_, 100) == WAIT_OBJECT_0) {
      CloseHandle(thread_);
      CloseHandle(ready_);
      return;
    }
    TerminateThread(thread_, 0);
    CloseHandle(thread_);
  }
  CloseHandle(ready_);
}

DWORD WINAPI PipeReader::readLoop(void* self) {
  auto* reader = static_cast<PipeReader*>(self);
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    const BOOL ok = ReadFile(reader->in_, buffer, sizeof buffer, &got, nullptr);
    std::lock_guard<std::mutex> lock(reader->mutex_);
    if (!ok || got == 0) {
      reader->ended_ = true;
      SetEvent(reader->ready_);
      return 0;
    }
    reader->bytes_.append(buffer, got);
    SetEvent(reader->ready_);
  }
}

bool PipeReader::take(std::string& into) {
  std::lock_guard<std::mutex> lock(mutex_);
  into += bytes_;
  bytes_.clear();
  if (!ended_) ResetEvent(ready_);
  return ended_;
}

}  // namespace gag

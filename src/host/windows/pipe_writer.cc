/*
 * Writes to a pipe from a second thread, one buffer at a time, so the caller can give up waiting
 * while the write goes on. The two auto-reset events pass ownership of bytes_ back and forth: the
 * thread has it from work_ until done_, and busy_ marks that span on the caller's side.
 */
#include "host/windows/pipe_writer.h"

namespace gag {

PipeWriter::PipeWriter(HANDLE out)
    : out_(out),
      work_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      done_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
  thread_ = CreateThread(nullptr, 0, writeLoop, this, 0, nullptr);
}

PipeWriter::~PipeWriter() {
  if (thread_ != nullptr) {
    if (busy_ && WaitForSingleObject(done_, 0) != WAIT_OBJECT_0) CancelSynchronousIo(thread_);
    quit_ = true;
    SetEvent(work_);
    if (WaitForSingleObject(thread_, 200) != WAIT_OBJECT_0) {
      // The write is stuck for good on a reader who never reads: the thread must not outlive
      // the state it writes from.
      TerminateThread(thread_, 0);
    }
    CloseHandle(thread_);
  }
  CloseHandle(work_);
  CloseHandle(done_);
}

DWORD WINAPI PipeWriter::writeLoop(void* self) {
  auto* writer = static_cast<PipeWriter*>(self);
  for (;;) {
    WaitForSingleObject(writer->work_, INFINITE);
    if (writer->quit_) return 0;
    std::size_t done = 0;
    bool failed = false;
    while (done < writer->bytes_.size()) {
      DWORD wrote = 0;
      const auto left = static_cast<DWORD>(writer->bytes_.size() - done);
      if (!WriteFile(writer->out_, writer->bytes_.data() + done, left, &wrote, nullptr)) {
        failed = true;
        break;
      }
      done += wrote;
    }
    writer->failed_ = failed;
    SetEvent(writer->done_);
  }
}

PipeWriter::Result PipeWriter::write(std::string_view bytes, DWORD waitMs, HANDLE stop) {
  if (thread_ == nullptr) return Result::kFailed;
  // While an earlier write is under way `bytes` is ignored and this call just waits for that one;
  // size_ still tells its length.
  if (!busy_) {
    bytes_.assign(bytes);
    size_ = bytes_.size();
    busy_ = true;
    SetEvent(work_);
  }
  HANDLE handles[2] = {done_, stop};
  // done_ comes first in the array, so a write that has ended wins over a stop signalled at the
  // same time.
  if (WaitForMultipleObjects(stop != nullptr ? 2 : 1, handles, FALSE, waitMs) != WAIT_OBJECT_0) {
    return Result::kPending;
  }
  busy_ = false;
  return failed_ ? Result::kFailed : Result::kWritten;
}

}  // namespace gag

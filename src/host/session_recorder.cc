#include "host/session_recorder.h"

#include <algorithm>

#include "wire/asciicast.h"

namespace gag {

namespace {

// How long the header may wait for a FIFO's reader before the door gives up on recording.
constexpr int64_t kOpenWaitMs = 2000;

}  // namespace

std::unique_ptr<SessionRecorder> SessionRecorder::open(std::unique_ptr<RecordFile> file,
                                                       int64_t unixTime, int64_t startMillis,
                                                       std::string* error, int rows) {
  std::unique_ptr<SessionRecorder> recorder(
      new SessionRecorder(std::move(file), unixTime, startMillis, rows));
  recorder->writeLine(asciicastHeader(unixTime, rows), kOpenWaitMs);
  if (!recorder->file_) {
    if (error != nullptr) *error = recorder->stopReason_;
    return nullptr;
  }
  return recorder;
}

SessionRecorder::SessionRecorder(std::unique_ptr<RecordFile> file, int64_t unixTime,
                                 int64_t startMillis, int rows)
    : file_(std::move(file)), unixTime_(unixTime), startMillis_(startMillis), rows_(rows) {}

void SessionRecorder::take(std::string_view text) { encoder_.append(text); }

void SessionRecorder::flush(int64_t nowMillis, int64_t untilMillis) {
  if (encoder_.pending().empty()) return;
  if (file_) {
    writeLine(asciicastEvent(nowMillis - startMillis_, encoder_.pending()),
              std::max<int64_t>(untilMillis - nowMillis, 0));
  }
  encoder_.clear();
  eventWritten_ = true;
}

void SessionRecorder::resize(int rows, std::string_view terminal) {
  if (!file_ || (rows == rows_ && terminal == terminal_) || eventWritten_ || !encoder_.pending().empty()) return;
  // A player sizes its screen from the header alone: a screen too short for what the caller was
  // shown scrolls the playback and shows lines twice. A FIFO's reader has the header already.
  if (!file_->isRegular() || !file_->cutTo(0)) return;
  committed_ = 0;
  rows_ = rows;
  terminal_ = terminal;
  writeLine(asciicastHeader(unixTime_, rows, terminal), kOpenWaitMs);
}

void SessionRecorder::writeLine(const std::string& line, int64_t waitMs) {
  // A line goes out in one write wherever the system takes it whole, so a run that is cut
  // short leaves the file ending between events.
  const RecordFile::Written wrote = file_->write(line, waitMs);
  if (wrote.count == line.size()) {
    committed_ += static_cast<int64_t>(line.size());
    return;
  }
  stop(wrote.error.empty() ? "its reader stopped reading" : wrote.error);
}

void SessionRecorder::stop(std::string reason) {
  // A short write leaves half an event, which no player reads: the file is cut back to the
  // whole ones. A FIFO cannot be cut; its reader sees the recording end mid-line.
  if (file_->isRegular()) file_->cutTo(committed_);
  file_.reset();
  stopReason_ = std::move(reason);
}

}  // namespace gag

// A recording of what the caller was sent, with its timing, as an asciicast
// v2 file: the text is UTF-8 as a UTF-8 terminal would get it, whatever the
// caller's own character set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "wire/output_encoder.h"

namespace gag {

/// The door's bytes, collected between writes and appended to the file as one event per write.
class SessionRecorder {
 public:
  /// Creates or empties `path` and writes the header for a screen of `rows` rows; nullptr and a
  /// reason in `error` on failure.
  static std::unique_ptr<SessionRecorder> open(const std::string& path, int64_t unixTime,
                                               int64_t startMillis, std::string* error,
                                               int rows = 25);
  ~SessionRecorder();
  SessionRecorder(const SessionRecorder&) = delete;
  SessionRecorder& operator=(const SessionRecorder&) = delete;

  /// Takes bytes as the door printed them (CP437, bare LF, form feed).
  void take(std::string_view doorBytes);
  /// Appends what was taken since the last event as one event stamped `nowMillis`; on disk
  /// before it returns, so a run that dies leaves a playable file. Nothing when nothing was taken.
  /// A write that fails, or that waits (a FIFO's reader) past the monotonic `untilMillis` or a
  /// stop signal, stops the recording: the file is cut back to its last whole event.
  void flush(int64_t nowMillis, int64_t untilMillis = INT64_MAX);
  /// Writes the header again for a screen of `rows` rows, as long as no event is in the file
  /// yet and the file is a regular one: a telnet client reports its window after the open.
  void resize(int rows);
  /// Why the recording stopped, or empty while it goes on.
  const std::string& stopReason() const { return stopReason_; }

 private:
  SessionRecorder(int fd, int64_t unixTime, int64_t startMillis, int rows);
  /// Writes `line` whole; after a failed write the recording stops and the door goes on.
  void writeLine(const std::string& line, int64_t untilMillis);
  /// Stops the recording for `reason`, leaving only whole lines in the file.
  void stop(std::string reason);

  int fd_;
  int64_t committed_ = 0;  // bytes of whole lines in the file
  std::string stopReason_;
  int64_t unixTime_;
  int64_t startMillis_;
  int rows_;
  bool eventWritten_ = false;
  OutputEncoder encoder_{EncoderOptions{.utf8 = true, .crlf = true, .clearOnFormFeed = true}};
};

}  // namespace gag

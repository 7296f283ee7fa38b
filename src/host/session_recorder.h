// A recording of what the caller was sent, with its timing, as an asciicast
// v2 file: the text is UTF-8 (as asciicast is), decoded from the caller's own
// character set, so a code page's '?' and fallbacks are recorded as the caller
// saw them. The platform supplies the file and its writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "wire/output_encoder.h"

namespace gag {

/// The file a recording goes to, as the platform opens and writes it.
class RecordFile {
 public:
  virtual ~RecordFile() = default;
  /// What one write did: all of it, less (`error` empty: the reader stopped reading), or failed.
  struct Written {
    std::size_t count = 0;
    std::string error;  ///< Why the file takes no more (a full disk, a size limit), or empty.
  };
  /// Writes `bytes`, waiting for room (a FIFO's reader) up to `waitMs` and not past a stop.
  virtual Written write(std::string_view bytes, int64_t waitMs) = 0;
  /// Whether the file is a regular one, which can be cut back and written anew.
  virtual bool isRegular() const = 0;
  /// Cuts a regular file back to `size` bytes and goes on writing there; false when it cannot.
  virtual bool cutTo(int64_t size) = 0;
};

/// The door's bytes, collected between writes and appended to the file as one event per write.
class SessionRecorder {
 public:
  /// Writes the header to `file` for a screen of `rows` rows; nullptr and a reason in `error`
  /// when even that fails.
  static std::unique_ptr<SessionRecorder> open(std::unique_ptr<RecordFile> file, int64_t unixTime,
                                               int64_t startMillis, std::string* error,
                                               int rows = 25);
  SessionRecorder(const SessionRecorder&) = delete;
  SessionRecorder& operator=(const SessionRecorder&) = delete;

  /// Takes what the caller was sent, as UTF-8 (bare LF and form feeds are made what a
  /// terminal needs).
  void take(std::string_view text);
  /// Appends what was taken since the last event as one event stamped `nowMillis`; on disk
  /// before it returns, so a run that dies leaves a playable file. Nothing when nothing was taken.
  /// A write that fails, or that waits (a FIFO's reader) past `untilMillis` on the same clock or
  /// a stop, stops the recording: the file is cut back to its last whole event.
  void flush(int64_t nowMillis, int64_t untilMillis = INT64_MAX);
  /// Writes the header again for a screen of `rows` rows on a terminal named `terminal`, as long
  /// as no event is in the file yet and the file is a regular one: a telnet client reports its
  /// window and names its terminal after the open.
  void resize(int rows, std::string_view terminal = {});
  /// Why the recording stopped, or empty while it goes on.
  const std::string& stopReason() const { return stopReason_; }

 private:
  SessionRecorder(std::unique_ptr<RecordFile> file, int64_t unixTime, int64_t startMillis,
                  int rows);
  /// Writes `line` whole; after a failed write the recording stops and the door goes on.
  void writeLine(const std::string& line, int64_t waitMs);
  /// Stops the recording for `reason`, leaving only whole lines in the file.
  void stop(std::string reason);

  std::unique_ptr<RecordFile> file_;
  int64_t committed_ = 0;  // bytes of whole lines in the file
  std::string stopReason_;
  int64_t unixTime_;
  int64_t startMillis_;
  int rows_;
  std::string terminal_;
  bool eventWritten_ = false;
  OutputEncoder encoder_{EncoderOptions{.utf8 = true, .crlf = true, .clearOnFormFeed = true}};
};

}  // namespace gag

// The real host: the caller's terminal, pty, pipe or socket, the clock, the
// joke file on disk. It paces the door, watches for a caller who has gone or
// gone quiet, and leaves the terminal as it found it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/end_reason.h"
#include "host/paced_host.h"
#include "host/posix/caller_channel.h"
#include "host/posix/screen_size.h"
#include "host/posix/session_recorder.h"
#include "host/posix/sysop_log.h"
#include "host/posix/terminal_mode.h"
#include "host/text_reader.h"
#include "launch/door_setup.h"
#include "wire/output_encoder.h"
#include "wire/telnet_codec.h"

namespace gag {

class PosixHost : public PacedHost {
 public:
  /// `log`, when given, takes the run's messages for the sysop; else they go to stderr.
  explicit PosixHost(DoorSetup setup, SysopLog* log = nullptr);
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  /// Runs `door` against this host, ends the session however it ends, and gives the exit status.
  int run(const std::function<int(HostServices&)>& door);
  /// Why the host ended the last run; nullopt when the door returned (Enter, usage).
  std::optional<EndReason> endReason() const { return endReason_; }

  TextHandle hostOpenText(const char* path, const char* mode) override;
  char* hostReadLine(char* buffer, int16_t size, TextHandle file) override;
  int32_t hostSkipToSeparator(char* buffer, int16_t size, TextHandle file, int32_t limit,
                              bool atLineStart) override;
  void hostCloseText(TextHandle file) override;
  int16_t hostScreenRows() override { return screen_.rows(); }

  /// The caller's rows as the caller's own side reported them (a telnet client's window size);
  /// 0 for a client that does not know.
  void setCallerRows(int rows) { screen_.setReportedRows(rows); }

 private:
  Millis nowMs() const override;
  void emit(std::string_view bytes) override;
  void toWire(std::string_view bytes);
  bool flushUntil(Millis until) override;
  /// Writes the recording's pending event; a recording that fails or stalls stops here.
  void recordUntil(Millis until);
  void pumpInput(Millis timeoutMs) override;
  void checkStops() override;
  void tellSysop(const std::string& message);
  void holdNotice() override;
  bool localScreen() const override;

  CallerChannel channel_{setup_.inFd, setup_.outFd, setup_.socket};
  std::unique_ptr<SessionRecorder> recorder_;  // --record: what the caller was sent
  bool recordFailed_ = false;  // --record could not open its file: the door does not run
  RawTerminal terminal_;
  bool inputOpen_ = true;
  ScreenSize screen_;
  // What a count of the jokes learnt of the file, so the read that shows one starts near it.
  SeparatorIndex separatorIndex_;
  std::map<TextHandle, std::unique_ptr<TextReader>> files_;
  TextHandle nextFile_ = 1;
  // The file read from last: the door reads a file line after line, and a map lookup per line
  // took a tenth of the time of reading the file.
  TextHandle lastFile_ = kNoTextFile;
  TextReader* lastReader_ = nullptr;
  bool reportedOpenFailure_ = false;
  SysopLog* log_ = nullptr;
  std::optional<EndReason> endReason_;
};

}  // namespace gag

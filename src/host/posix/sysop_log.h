// The sysop's side of a run: every message reaches the sysop and none reaches
// a remote caller (standard error at once, after the terminal is restored, or
// the system log), and --log FILE gets one line per run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/log_record.h"
#include "launch/dropfile.h"

namespace gag {

class SysopLog {
 public:
  /// `logPath` empty: no log file. `boardRun`: a drop file names the caller (no --local).
  SysopLog(std::string logPath, bool boardRun);
  ~SysopLog();
  SysopLog(const SysopLog&) = delete;
  SysopLog& operator=(const SysopLog&) = delete;

  /// The caller is on `inFd` / `outFd`, remote or not: where messages go is decided anew.
  void setChannel(int inFd, int outFd, bool callerIsRemote);
  /// Keeps the drop file's node and caller for the log line.
  void setDropFile(const DropFile& drop);
  /// A message for the sysop, with or without its "gagspinner: " prefix.
  void report(std::string_view message);
  /// Prints the messages held back while the door had the terminal; call once it is restored.
  void releaseHeld();
  /// Appends the run's line to the log file, if one was asked for.
  void finish(RunEnd end, int jokeNumber, int jokeCount);
  /// Reports `message`, logs the run as refused and gives the exit status for it, 2.
  int refuse(std::string_view message);

 private:
  void deliver(const std::string& line);

  std::string logPath_;
  MessageRoute route_ = MessageRoute::kNow;
  LogRecord record_;
  std::vector<std::string> held_;  // full lines for standard error, once the terminal is back
  bool syslogOpen_ = false;
};

/// Appends `line` to the file at `path` in one write, creating it; false with `error` set.
bool appendLogLine(const std::string& path, std::string_view line, std::string* error);

}  // namespace gag

// Where the POSIX door tells the sysop: every message reaches the sysop and
// none reaches a remote caller (standard error at once, after the terminal is
// restored, or the system log), and --log FILE gets its line appended whole.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/log_record.h"
#include "host/sysop_report.h"

namespace gag {

class SysopLog : public SysopSink {
 public:
  /// `boardRun`: a drop file names the caller (no --local).
  explicit SysopLog(bool boardRun);
  ~SysopLog() override;
  SysopLog(const SysopLog&) = delete;
  SysopLog& operator=(const SysopLog&) = delete;

  void setChannel(const DoorSetup& setup) override;
  void deliver(const std::string& line) override;
  void releaseHeld() override;
  bool appendLine(const std::string& path, std::string_view line, EndBudget& budget,
                  std::string* error) override;

 private:
  MessageRoute route_ = MessageRoute::kNow;
  MessageSurroundings stdio_;  // as probed at the start, with stdin and stdout the channel
  std::vector<std::string> held_;  // full lines for standard error, once the terminal is back
  bool syslogOpen_ = false;
};

/// What to do when user `user` may not write the log at `path`: whose file it must be, or a
/// folder of its own to make, as commands for the sysop.
std::string cannotWriteAdvice(const std::string& path, uid_t user);

/// Appends `line` to the file at `path` in one write, creating it, waiting for a FIFO's reader
/// no longer than `budget` allows; false with `error` set.
bool appendLogLine(const std::string& path, std::string_view line, EndBudget& budget,
                   std::string* error);

}  // namespace gag

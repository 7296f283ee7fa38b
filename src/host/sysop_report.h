// What the sysop is told of one run, on every platform: its messages, in
// order, and the one line --log appends for it. The platform's sink decides
// where a message goes (never where a remote caller sees it) and writes the
// line into the file.
#pragma once

#include <string>
#include <string_view>

#include "host/caller_screen.h"
#include "host/end_budget.h"
#include "host/log_record.h"
#include "launch/door_setup.h"
#include "launch/dropfile.h"

namespace gag {

/// Where a platform sends what the sysop is told.
class SysopSink {
 public:
  virtual ~SysopSink() = default;
  /// The run's channel is decided: where messages go is decided anew.
  virtual void setChannel(const DoorSetup& setup) = 0;
  /// One whole line for the sysop, ending in '\n'.
  virtual void deliver(const std::string& line) = 0;
  /// Prints the lines held back while the door had the terminal; called once it is restored.
  virtual void releaseHeld() = 0;
  /// Appends `line` to the file at `path` in one write, creating it, and waits for room (a
  /// FIFO's reader) no longer than `budget` allows; false with `error` set.
  virtual bool appendLine(const std::string& path, std::string_view line, EndBudget& budget,
                          std::string* error) = 0;
};

class SysopReport {
 public:
  /// `logPath` empty: no log file.
  SysopReport(SysopSink& sink, std::string logPath) : sink_(sink), logPath_(std::move(logPath)) {}

  /// The sink the messages go to.
  SysopSink& sink() { return sink_; }
  /// Keeps the drop file's node and caller for the log line.
  void setDropFile(const DropFile& drop);
  /// Marks the run's caller as shown plain text, for the log line.
  void setPlainText() { record_.plainText = true; }
  /// Keeps the node --node gives for the log line, over the drop file's.
  void setNodeOption(int node);
  /// Keeps the caller's screen, as the host learnt it, and how its character set was learnt
  /// (describeCharsetLearnt), for the log line.
  void setScreen(const CallerScreen& screen, const std::string& charsetLearnt = "") {
    record_.screen = describeScreen(screen) + (charsetLearnt.empty() ? "" : "," + charsetLearnt);
  }
  /// Keeps where a socket caller called from, for the log line; may be empty.
  void setCallerAddress(std::string from) { record_.from = std::move(from); }
  /// Keeps the address of the board the door dialled (--connect), for the log line.
  void setBoardAddress(std::string board) { record_.board = std::move(board); }
  /// Keeps the terminal type the caller's client named, for the log line; may be empty.
  void setTerminal(std::string terminal) { record_.terminal = std::move(terminal); }
  /// A message for the sysop, with or without its "gagspinner: " prefix.
  void report(std::string_view message);
  /// Prints the messages held back while the door had the terminal.
  void releaseHeld() { sink_.releaseHeld(); }
  /// Appends the run's line to the log file, if one was asked for, within `budget`.
  void finish(RunEnd end, int jokeNumber, int jokeCount, EndBudget& budget);
  /// Reports `message`, logs the run as refused within `budget` and gives the exit status, 2.
  int refuse(std::string_view message, EndBudget& budget);
  /// Writes no log line after all: the log's path names a file with another job.
  void dropLog() { logPath_.clear(); }

 private:
  SysopSink& sink_;
  std::string logPath_;
  LogRecord record_;
};

}  // namespace gag

// What a platform supplies to the door program (host/door_program.h): the
// probe of what it was started on, its host, where the sysop's messages and
// the log line go, its clock and stops for the waits outside the host, and
// the file operations the caller's memory (--seen) needs.
#pragma once

#include <memory>
#include <string>

#include "host/end_budget.h"
#include "host/paced_host.h"
#include "host/seen_memory.h"
#include "host/sysop_report.h"
#include "launch/connect_target.h"
#include "launch/door_setup.h"

namespace gag {

/// How long --connect tries to reach the board before it gives up, in milliseconds.
inline constexpr int kConnectTimeoutMs = 5000;

class Platform {
 public:
  virtual ~Platform() = default;
  /// What the process's descriptors or handles and its locale are.
  virtual Surroundings probeSurroundings() = 0;
  /// The sysop's sink, routing as for a remote caller when `boardRun` (a drop file names the
  /// caller) until the channel is known.
  virtual std::unique_ptr<SysopSink> openSysopSink(bool boardRun) = 0;
  /// The host for `setup`, telling `sysop` what the sysop should know.
  virtual std::unique_ptr<PacedHost> openHost(const DoorSetup& setup, SysopReport& sysop) = 0;
  /// A connection to the board that waits for the door (--connect), made within a few
  /// seconds: its descriptor or socket handle, or -1 with `error` saying why.
  virtual int connectToBoard(const ConnectTarget& target, std::string& error) = 0;
  /// The clock and stops for a wait outside the host's run (the log line of a refused run).
  virtual StopClock& stopClock() = 0;
  /// The lock and the whole-file writes --seen keeps its memory with.
  virtual SeenStore& seenStore() = 0;
};

}  // namespace gag

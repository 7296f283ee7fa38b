// What the sysop is told about one run: where its messages go, and the one
// line --log appends for it. Portable: the platform's host fills the record
// and does the writing.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "host/end_reason.h"

namespace gag {

/// How a run ended, as the log names it.
enum class RunEnd { kEnter, kHangUp, kIdle, kTime, kSignal, kUsage, kRefused };

/// A run's end from the host's reason; nullopt (the door returned) is Enter, or the usage
/// notice when no joke was drawn.
RunEnd runEndFor(const std::optional<EndReason>& reason, bool jokeDrawn);

/// Everything the log says about one run.
struct LogRecord {
  std::time_t when = 0;     ///< When the run ended.
  std::optional<int> node;  ///< From the drop file or --node; nullopt without one.
  bool nodeFromOption = false;  ///< `node` is --node's: the line says "node=3/option".
  std::string caller;       ///< From the drop file; empty without one.
  std::string from;         ///< A socket caller's address and port ("192.0.2.7:40112"); or empty.
  /// The board the door dialled (--connect): its address, never the caller's; or empty.
  std::string board;
  std::string terminal;     ///< The terminal type the caller's telnet client named; or empty.
  int jokeNumber = 0;       ///< The joke drawn, from 1; 0 when none was.
  int jokeCount = 0;        ///< The count it was drawn from.
  RunEnd end = RunEnd::kEnter;
  bool plainText = false;  ///< The caller was shown plain text, without ANSI.
  std::string screen;  ///< The caller's screen and where it was learnt; empty before it was.
  std::vector<std::string> problems;  ///< The run's messages for the sysop, in order.
};

/// `record` as one log line of valid UTF-8 ending in '\n': UTC time, then node=, caller=, joke=,
/// end=, from=, board= and terminal= when known, graphics=plain for a plain-text caller,
/// problem= when there were any, and screen= once it was learnt; the texts as logFieldText
/// makes them.
std::string formatRunLine(const LogRecord& record);

/// Where a message for the sysop goes.
enum class MessageRoute {
  kNow,           ///< Standard error, at once: it reaches the sysop, not the caller.
  kAfterRestore,  ///< Standard error once the terminal is restored: a local terminal.
  kSyslog,        ///< The system log: standard error is the caller's channel, or closed.
};

/// Facts about descriptor 2 and the caller's channel, as the platform probed them.
struct MessageSurroundings {
  bool stderrOpen = true;
  bool stderrIsCallerChannel = false;  ///< Descriptor 2 is the caller's socket, pty or pipe.
  bool stderrIsTerminal = false;
  bool callerIsRemote = false;  ///< A board's caller or a socket: not the sysop at the keyboard.
};

/// Where the run's messages go: never where a remote caller sees them.
MessageRoute routeMessages(const MessageSurroundings& around);

}  // namespace gag

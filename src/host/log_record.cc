#include "host/log_record.h"

#include <algorithm>

#include "wire/log_text.h"

namespace gag {
namespace {

// Names and messages come from files and boards the door does not control: one line each,
// of bounded length (in characters), so a log line stays one write and one line.
constexpr std::size_t kMaxCaller = 40;
constexpr std::size_t kMaxAddress = 60;   // "[" an IPv6 address with its zone "]:" a port
constexpr std::size_t kMaxTerminal = 40;  // what the telnet codec keeps of TTYPE
constexpr std::size_t kMaxProblems = 600;

std::string quoted(std::string_view text, std::size_t limit) {
  return "\"" + logFieldText(text, limit) + "\"";
}

const char* endName(RunEnd end) {
  switch (end) {
    case RunEnd::kEnter:
      return "enter";
    case RunEnd::kHangUp:
      return "hang-up";
    case RunEnd::kIdle:
      return "idle";
    case RunEnd::kTime:
      return "time";
    case RunEnd::kSignal:
      return "signal";
    case RunEnd::kUsage:
      return "usage";
    case RunEnd::kRefused:
      return "refused";
  }
  return "unknown";
}

}  // namespace

RunEnd runEndFor(const std::optional<EndReason>& reason, bool jokeDrawn) {
  if (!reason) return jokeDrawn ? RunEnd::kEnter : RunEnd::kUsage;
  switch (*reason) {
    case EndReason::kHangUp:
      return RunEnd::kHangUp;
    case EndReason::kIdleLimit:
      return RunEnd::kIdle;
    case EndReason::kTimeLimit:
      return RunEnd::kTime;
    case EndReason::kSignal:
      return RunEnd::kSignal;
  }
  return RunEnd::kSignal;
}

std::string formatRunLine(const LogRecord& record) {
  char when[32] = "-";
  std::tm utc{};
#ifdef _WIN32
  const bool known = gmtime_s(&utc, &record.when) == 0;
#else
  const bool known = gmtime_r(&record.when, &utc) != nullptr;
#endif
  if (known) {
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
  }
  std::string line = when;
  line += " node=" + (record.node ? std::to_string(*record.node) : std::string("-"));
  if (record.node && record.nodeFromOption) line += "/option";
  line +=
      " caller=" + (record.caller.empty() ? std::string("-") : quoted(record.caller, kMaxCaller));
  // A joke file that was read but holds no joke has nothing to show: none of 0.
  std::string joke = "-";
  if (record.jokeNumber > 0 && record.jokeCount < 1) {
    joke = "-/0";
  } else if (record.jokeNumber > 0) {
    joke = std::to_string(record.jokeNumber) + "/" + std::to_string(record.jokeCount);
  }
  line += " joke=" + joke;
  line += std::string(" end=") + endName(record.end);
  // After the fields every line has, so that what reads them by place reads these lines too.
  if (!record.from.empty()) line += " from=" + logFieldText(record.from, kMaxAddress);
  if (!record.board.empty()) line += " board=" + logFieldText(record.board, kMaxAddress);
  if (!record.terminal.empty()) line += " terminal=" + quoted(record.terminal, kMaxTerminal);
  if (record.plainText) line += " graphics=plain";
  if (!record.problems.empty()) {
    std::string all;
    for (const std::string& problem : record.problems) {
      if (!all.empty()) all += "; ";
      all += problem;
    }
    line += " problem=" + quoted(all, kMaxProblems);
  }
  if (!record.screen.empty()) line += " screen=" + record.screen;
  return line + "\n";
}

MessageRoute routeMessages(const MessageSurroundings& around) {
  if (!around.stderrOpen) return MessageRoute::kSyslog;
  if (around.stderrIsCallerChannel && around.callerIsRemote) return MessageRoute::kSyslog;
  return around.stderrIsTerminal ? MessageRoute::kAfterRestore : MessageRoute::kNow;
}

}  // namespace gag

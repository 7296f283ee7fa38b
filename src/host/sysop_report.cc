#include "host/sysop_report.h"

#include <ctime>
#include <utility>

#include "launch/sysop_message.h"

namespace gag {

void SysopReport::setDropFile(const DropFile& drop) {
  if (!record_.nodeFromOption) record_.node = drop.node;
  record_.caller = drop.caller;
}

void SysopReport::setNodeOption(int node) {
  record_.node = node;
  record_.nodeFromOption = true;
}

void SysopReport::report(std::string_view message) {
  if (message.starts_with(kMessagePrefix)) message.remove_prefix(kMessagePrefix.size());
  record_.problems.emplace_back(message);
  sink_.deliver(sysopMessage(message) + "\n");
}

void SysopReport::finish(RunEnd end, int jokeNumber, int jokeCount, EndBudget& budget) {
  if (logPath_.empty()) return;
  record_.when = std::time(nullptr);
  record_.end = end;
  record_.jokeNumber = jokeNumber;
  record_.jokeCount = jokeCount;
  std::string error;
  if (!sink_.appendLine(logPath_, formatRunLine(record_), budget, &error)) {
    // Said where the run's other messages went; the run itself has ended as it did.
    sink_.deliver(sysopMessage("cannot write the log " + logPath_ + ": " + error) + "\n");
    // refuse() has released the held lines before it calls finish(), so this late one needs a
    // release of its own.
    sink_.releaseHeld();
  }
}

int SysopReport::refuse(std::string_view message, EndBudget& budget) {
  // Reported first, so that the record finish() writes already holds the message.
  report(message);
  sink_.releaseHeld();
  finish(RunEnd::kRefused, 0, 0, budget);
  return 2;
}

}  // namespace gag

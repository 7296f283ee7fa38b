// DOOR32.SYS (Mystic's layout, written by most boards of the socket era):
// 11 lines, comm type and handle first, the board's name on line 4.
#include <string>
#include <utility>

#include "launch/dropfile_formats.h"
#include "launch/dropfile_quirks.h"
#include "wire/whole_number.h"

namespace gag {
namespace {

constexpr std::size_t kLines = 11;

}  // namespace

bool looksLikeDoor32Sys(std::string_view firstLine) {
  return parseWholeNumber(firstLine).has_value();
}

DropFileResult parseDoor32Sys(const DropInput& in) {
  if (in.lines.size() < kLines) {
    return dropFileFailure(in.path, "DOOR32.SYS is cut short: " + std::to_string(in.lines.size()) +
                                        " lines, 11 needed");
  }
  DropFile drop;
  drop.format = DropFormat::kDoor32;
  const std::optional<int> type = parseWholeNumber(in.line(1), 0, 2);
  if (!type) {
    return dropFileFailure(in.path,
                           "line 1 (comm type) must be 0, 1 or 2, not " + quoted(in.line(1)));
  }
  const std::optional<int> handle = parseWholeNumber(in.line(2));
  if (!handle) return dropFileFailure(in.path, "line 2 (comm handle) is not a number");
  drop.commType = *type;
  // A local session has no connection of its own: whatever number the board left there
  // may belong to something else, so it is never used.
  drop.handle = drop.commType == 0 ? -1 : *handle;
  drop.handleAsWritten = *handle;
  drop.board = in.line(4);
  drop.caller = !in.line(7).empty() ? in.line(7) : in.line(6);
  nodeFromLine(in, 11, drop);
  // Line 10 is the emulation: 0 ASCII, then ANSI, Avatar, RIP and richer ones.
  if (const std::optional<int> emulation = parseWholeNumber(in.line(10), 0)) {
    drop.ansi = *emulation > 0;
  }
  const DropFileQuirk* quirk = door32Quirk(drop.board);
  const bool seconds = quirk != nullptr && quirk->timeLeftUnit == TimeUnit::kSeconds;
  drop.minutesLeft = timeLeft(in.line(9), seconds ? 60 : 1);
  if (!drop.minutesLeft) {
    return dropFileFailure(in.path, std::string("line 9 (time left) must be a whole number of ") +
                                        (seconds ? "seconds" : "minutes") + ", 0 or more, not " +
                                        quoted(in.line(9)));
  }
  return dropFileParsed(std::move(drop));
}

}  // namespace gag

// DOOR.SYS (GAP's layout): 52 lines on most boards, 20 or 31 on older ones;
// the port on line 1 says local, serial or a socket handed over.
#include <string>
#include <utility>

#include "launch/dropfile_formats.h"
#include "wire/whole_number.h"

namespace gag {
namespace {

constexpr std::size_t kMinLines = 20;
constexpr std::size_t kAliasLine = 36;  // 52-line DOOR.SYS only

}  // namespace

bool looksLikeDoorSys(std::string_view firstLine) {
  const std::string text = upperAscii(firstLine);
  if (!text.starts_with("COM")) return false;
  std::size_t i = 3;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  return i > 3 && (i == text.size() || text[i] == ':');
}

DropFileResult parseDoorSys(const DropInput& in) {
  if (in.lines.size() < kMinLines) {
    return dropFileFailure(in.path, "DOOR.SYS is cut short: " + std::to_string(in.lines.size()) +
                                        " lines, at least 20 needed");
  }
  DropFile drop;
  drop.format = DropFormat::kDoorSys;
  // "COMn", on most boards with a colon and then, for a socket, "SOCKETn"; WWIV writes
  // no colon. The port number alone says serial or local.
  const std::string port = upperAscii(in.line(1));
  const std::size_t colon = std::min(port.find(':'), port.size());
  const std::string_view after = colon < port.size()
                                     ? trimBlanks(std::string_view(port).substr(colon + 1))
                                     : std::string_view();
  if (after.starts_with("SOCKET")) {
    const std::optional<int> handle = parseWholeNumber(trimBlanks(after.substr(6)));
    if (!handle) {
      return dropFileFailure(in.path,
                             "line 1 (comm port) has a socket handle that is not a number");
    }
    drop.commType = 2;
    drop.handle = *handle;
  } else {
    const std::optional<int> number = parseWholeNumber(std::string_view(port).substr(3, colon - 3));
    drop.commType = number.value_or(0) > 0 ? 1 : 0;
  }
  nodeFromLine(in, 4, drop);
  drop.caller = !in.line(kAliasLine).empty() ? in.line(kAliasLine) : in.line(10);
  // Line 20: "GR" for ANSI graphics, "NG" for none, "7E" for a 7-bit caller, "RIP".
  const std::string graphics = upperAscii(in.line(20));
  if (!graphics.empty()) drop.ansi = graphics == "GR" || graphics == "RIP";
  if (const std::optional<int> rows = parseWholeNumber(in.line(21), 1)) drop.pageLength = rows;
  // Line 19 has the minutes and line 18 the seconds left; the seconds stand in for minutes
  // that are garbled, and for a 0 that a board rounded down from less than a minute.
  drop.minutesLeft = timeLeft(in.line(19), 1);
  if (!drop.minutesLeft || *drop.minutesLeft == 0) {
    if (const std::optional<int> fromSeconds = timeLeft(in.line(18), 60)) {
      drop.minutesLeft = fromSeconds;
    }
  }
  if (!drop.minutesLeft) {
    return dropFileFailure(in.path,
                           "line 19 (minutes left) and line 18 (seconds left) must be whole "
                           "numbers, 0 or more, not " +
                               quoted(in.line(19)) + " and " + quoted(in.line(18)));
  }
  return dropFileParsed(std::move(drop));
}

}  // namespace gag

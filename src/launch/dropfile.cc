#include "launch/dropfile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "launch/dropfile_quirks.h"
#include "launch/sysop_message.h"

namespace gag {
namespace {

constexpr std::size_t kDoor32Lines = 11;
constexpr std::size_t kDoorSysMinLines = 20;
constexpr std::size_t kDoorSysAliasLine = 36;  // 52-line DOOR.SYS only

DropFileResult failure(std::string_view path, std::string_view message) {
  DropFileResult result;
  result.error = sysopMessage("drop file " + std::string(path) + ": " + std::string(message));
  return result;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

std::string upper(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return result;
}

// Line endings may be LF or CR LF; blank lines after the last field are not counted.
std::vector<std::string_view> splitLines(std::string_view content) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = std::min(content.find('\n', start), content.size());
    lines.push_back(trim(content.substr(start, end - start)));
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::optional<int> parseInt(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// The time left as a board wrote it: a whole number, 0 or more, in `unitsPerMinute` parts
// of a minute, rounded up so that 59 seconds still lets the caller in. A huge count (even
// past long long) is cut to the cap; nullopt for a negative count or text that is no number.
std::optional<int> timeLeft(std::string_view text, long long unitsPerMinute) {
  long long value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ptr != end || ec == std::errc::invalid_argument) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    return text[0] == '-' ? std::nullopt : std::optional<int>(kMaxMinutesLeft);
  }
  if (value < 0) return std::nullopt;
  const long long minutes = value / unitsPerMinute + (value % unitsPerMinute != 0 ? 1 : 0);
  return static_cast<int>(std::min<long long>(minutes, kMaxMinutesLeft));
}

// Keeps a quoted field on one readable line however odd the file is.
std::string quoted(std::string_view text) {
  std::string result = "'";
  for (char c : text.substr(0, 40)) result += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  return result + (text.size() > 40 ? "...'" : "'");
}

DropFileResult parseDoor32(const std::vector<std::string_view>& lines, std::string_view path) {
  if (lines.size() < kDoor32Lines) {
    return failure(
        path, "DOOR32.SYS is cut short: " + std::to_string(lines.size()) + " lines, 11 needed");
  }
  DropFile drop;
  drop.format = DropFormat::kDoor32;
  const std::optional<int> type = parseInt(lines[0]);
  if (!type || *type < 0 || *type > 2) {
    return failure(path, "line 1 (comm type) must be 0, 1 or 2, not " + quoted(lines[0]));
  }
  const std::optional<int> handle = parseInt(lines[1]);
  if (!handle) return failure(path, "line 2 (comm handle) is not a number");
  drop.commType = *type;
  // A local session has no connection of its own: whatever number the board left there
  // may belong to something else, so it is never used.
  drop.handle = drop.commType == 0 ? -1 : *handle;
  drop.board = lines[3];
  drop.caller = !lines[6].empty() ? lines[6] : lines[5];
  drop.node = parseInt(lines[10]).value_or(0);
  const DropFileQuirk* quirk = door32Quirk(drop.board);
  const bool seconds = quirk != nullptr && quirk->timeLeftUnit == TimeUnit::kSeconds;
  drop.minutesLeft = timeLeft(lines[8], seconds ? 60 : 1);
  if (!drop.minutesLeft) {
    return failure(path, std::string("line 9 (time left) must be a whole number of ") +
                             (seconds ? "seconds" : "minutes") + ", 0 or more, not " +
                             quoted(lines[8]));
  }
  return {drop, ""};
}

DropFileResult parseDoorSys(const std::vector<std::string_view>& lines, std::string_view path) {
  if (lines.size() < kDoorSysMinLines) {
    return failure(path, "DOOR.SYS is cut short: " + std::to_string(lines.size()) +
                             " lines, at least 20 needed");
  }
  DropFile drop;
  drop.format = DropFormat::kDoorSys;
  // "COMn", on most boards with a colon and then, for a socket, "SOCKETn"; WWIV writes
  // no colon. The port number alone says serial or local.
  const std::string port = upper(lines[0]);
  const std::size_t colon = std::min(port.find(':'), port.size());
  const std::string_view after =
      colon < port.size() ? trim(std::string_view(port).substr(colon + 1)) : std::string_view();
  if (after.starts_with("SOCKET")) {
    const std::optional<int> handle = parseInt(trim(after.substr(6)));
    if (!handle)
      return failure(path, "line 1 (comm port) has a socket handle that is not a number");
    drop.commType = 2;
    drop.handle = *handle;
  } else {
    const std::optional<int> number = parseInt(std::string_view(port).substr(3, colon - 3));
    drop.commType = number.value_or(0) > 0 ? 1 : 0;
  }
  drop.node = parseInt(lines[3]).value_or(0);
  drop.caller = lines.size() >= kDoorSysAliasLine && !lines[kDoorSysAliasLine - 1].empty()
                    ? lines[kDoorSysAliasLine - 1]
                    : lines[9];
  // Line 19 has the minutes and line 18 the seconds left; the seconds stand in for minutes
  // that are garbled, and for a 0 that a board rounded down from less than a minute.
  drop.minutesLeft = timeLeft(lines[18], 1);
  if (!drop.minutesLeft || *drop.minutesLeft == 0) {
    if (const std::optional<int> fromSeconds = timeLeft(lines[17], 60)) {
      drop.minutesLeft = fromSeconds;
    }
  }
  if (!drop.minutesLeft) {
    return failure(path,
                   "line 19 (minutes left) and line 18 (seconds left) must be whole "
                   "numbers, 0 or more, not " +
                       quoted(lines[18]) + " and " + quoted(lines[17]));
  }
  return {drop, ""};
}

bool looksLikeDoorSys(std::string_view first) {
  const std::string text = upper(first);
  if (!text.starts_with("COM")) return false;
  std::size_t i = 3;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  return i > 3 && (i == text.size() || text[i] == ':');
}

}  // namespace

DropFileResult parseDropFile(std::string_view content, std::string_view pathForMessages) {
  if (content.size() > kMaxDropFileBytes)
    return failure(pathForMessages, "is too large (over 64 KiB)");
  if (content.find('\0') != std::string_view::npos) {
    return failure(pathForMessages, "holds binary data (NUL bytes), not text");
  }
  const std::vector<std::string_view> lines = splitLines(content);
  if (lines.empty()) return failure(pathForMessages, "is empty");
  if (parseInt(lines[0])) return parseDoor32(lines, pathForMessages);
  if (looksLikeDoorSys(lines[0])) return parseDoorSys(lines, pathForMessages);
  return failure(pathForMessages,
                 "is neither DOOR32.SYS nor DOOR.SYS (line 1 is " + quoted(lines[0]) + ")");
}

}  // namespace gag

// DORINFOx.DEF (RBBS's layout, written by RemoteAccess, QuickBBS, Maximus,
// Mystic, WWIV, Magicka and ENiGMA½): 12 lines, often a 13th. The file has no
// node line; boards name it after the node instead.
#include <string>

#include "launch/dropfile_formats.h"
#include "wire/whole_number.h"

namespace gag {
namespace {

constexpr std::size_t kLines = 12;

// DORINFO1.DEF to DORINFO9.DEF, then letters from A for node 10 (RemoteAccess, Synchronet,
// OpenDoors); ENiGMA½ writes DORINFO0.DEF for node 10.
int nodeFromName(std::string_view fileName) {
  const std::string name = upperAscii(fileName);
  const char mark = name.size() > 7 ? name[7] : '1';
  if (mark == '0') return 10;
  if (mark >= '1' && mark <= '9') return mark - '0';
  if (mark >= 'A' && mark <= 'Z') return 10 + (mark - 'A');
  return 0;
}

}  // namespace

DropFileResult parseDorinfo(const DropInput& in) {
  if (in.lines.size() < kLines) return cutShort(in, "DORINFOx.DEF", kLines);
  DropFile drop;
  drop.format = DropFormat::kDorinfo;
  // Line 4 is the port: "COM0" on the board's own console, "COMn" for a caller (boards that
  // run every door on standard I/O write COM1 whatever the channel).
  const std::string port = upperAscii(in.line(4));
  const std::optional<int> number = port.starts_with("COM")
                                        ? parseWholeNumber(std::string_view(port).substr(3), 0)
                                        : std::nullopt;
  drop.commType = number.value_or(1) > 0 ? 1 : 0;
  drop.node = nodeFromName(in.fileName);
  drop.caller = std::string(in.line(7));
  if (!in.line(8).empty())
    drop.caller += (drop.caller.empty() ? "" : " ") + std::string(in.line(8));
  // Line 10 is the graphics: 0 plain text, 1 ANSI, 2 ANSI in colour (some write 2 for ANSI).
  if (const std::optional<int> graphics = parseWholeNumber(in.line(10), 0)) {
    drop.ansi = *graphics > 0;
  }
  return minutesOrRefusal(in, 12, std::move(drop));
}

}  // namespace gag

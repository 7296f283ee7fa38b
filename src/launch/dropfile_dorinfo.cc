// DORINFOx.DEF (RBBS's layout, written by RemoteAccess, QuickBBS, Maximus,
// Mystic, WWIV, Synchronet, Magicka and ENiGMA½): 12 lines, often a 13th. The
// file has no node line; boards name it after the node instead.
#include <string>

#include "launch/dropfile_formats.h"
#include "wire/whole_number.h"

namespace gag {
namespace {

constexpr std::size_t kLines = 12;
constexpr std::string_view kPrefix = "DORINFO";
constexpr std::string_view kSuffix = ".DEF";

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return 10 + (c - 'A');
  return -1;
}

// The part between DORINFO and .DEF, in upper case; empty when the name is not one.
std::string nodePart(std::string_view fileName) {
  const std::string name = upperAscii(fileName);
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return "";
  }
  return name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
}

// One character: 1 to 9, then letters from A for node 10 (RemoteAccess, OpenDoors, and
// Synchronet's hexadecimal up to F); ENiGMA½ writes 0 for node 10. Longer: Maximus writes the
// task in decimal (dorinfo12.def), Synchronet the node in hexadecimal (DORINFO10.DEF is node
// 16). A letter settles it for hexadecimal; digits alone are Synchronet's when the EXITINFO.BBS
// it writes with every DORINFO file lies beside it, written together, and decimal otherwise.
void dorinfoNodeFromName(std::string_view fileName, bool exitinfoWrittenWith, DropFile& drop) {
  const std::string part = nodePart(fileName);
  const std::string name = "the file name " + std::string(fileName);
  drop.node.reset();
  if (part.size() == 1) {
    const char mark = part[0];
    if (mark == '0') drop.node = 10;
    if (mark >= '1' && mark <= '9') drop.node = mark - '0';
    if (mark >= 'A' && mark <= 'Z') drop.node = 10 + (mark - 'A');
    drop.nodeFrom = drop.node ? name : name + ", whose node mark is neither a digit nor a letter";
    return;
  }
  bool digits = !part.empty();
  bool hex = !part.empty();
  for (const char c : part) {
    digits = digits && c >= '0' && c <= '9';
    hex = hex && hexDigit(c) >= 0;
  }
  // Past four characters no board's node count reaches: a name, not a node.
  if (part.size() <= 4 && hex && (!digits || exitinfoWrittenWith)) {
    int node = 0;
    for (const char c : part) node = node * 16 + hexDigit(c);
    drop.node = node;
    drop.nodeFrom = name + ", in hexadecimal as Synchronet writes it" +
                    (digits ? " beside an EXITINFO.BBS" : "");
  } else if (part.size() <= 4 && digits) {
    drop.node = parseWholeNumber(part, 0);
    drop.nodeFrom = name + ", in decimal as Maximus writes it";
  } else {
    drop.nodeFrom = name + ", whose node part is neither decimal nor hexadecimal";
  }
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
  dorinfoNodeFromName(in.fileName, in.context.exitinfoWrittenWith, drop);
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

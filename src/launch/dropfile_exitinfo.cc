// EXITINFO.BBS (RemoteAccess and QuickBBS): a binary record, little-endian,
// strings in Pascal form (a length byte, then room for the longest). Two
// layouts are told apart by size, as door kits have always done: RemoteAccess
// 2.x's record is 2363 bytes; RemoteAccess 1.x and QuickBBS keep the older,
// shorter user record. Only the fields the door uses are read, each checked
// against the file's length first. The record has no node: RemoteAccess
// writes DORINFOx.DEF beside it, which -D DIR prefers.
#include <algorithm>
#include <string>
#include <utility>

#include "launch/dropfile_formats.h"

namespace gag {
namespace {

struct Offsets {
  std::size_t attrib;     // the user's attribute byte; bit 3 is ANSI
  std::size_t timeLimit;  // minutes left, a signed 16-bit number
};

constexpr std::size_t kBaudRate = 0;  // 16-bit; 0 on the board's own console
constexpr std::size_t kName = 241;    // string[35]
constexpr std::size_t kNameRoom = 35;
constexpr std::size_t kRemoteAccess2Size = 2363;
constexpr Offsets kRemoteAccess2{675, 1293};
constexpr Offsets kOlder{360, 435};
constexpr std::size_t kMinBytes = kOlder.timeLimit + 2;

unsigned word(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

}  // namespace

DropFileResult parseExitinfo(const DropInput& in) {
  const std::string_view bytes = in.bytes;
  if (bytes.size() < kMinBytes) {
    return dropFileFailure(in.path, "EXITINFO.BBS is cut short: " + std::to_string(bytes.size()) +
                                        " bytes, at least " + std::to_string(kMinBytes) +
                                        " needed");
  }
  const Offsets& at = bytes.size() >= kRemoteAccess2Size ? kRemoteAccess2 : kOlder;
  DropFile drop;
  drop.format = DropFormat::kExitinfo;
  drop.commType = word(bytes, kBaudRate) == 0 ? 0 : 1;
  const std::size_t nameLength = static_cast<unsigned char>(bytes[kName]);
  if (nameLength > kNameRoom) {
    return dropFileFailure(in.path, "the caller's name (byte " + std::to_string(kName) + ") says " +
                                        std::to_string(nameLength) +
                                        " characters, but 35 at most fit there");
  }
  // The log line takes the name as text: a control byte in it stands as '?'.
  for (char c : bytes.substr(kName + 1, nameLength)) {
    drop.caller += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  }
  drop.caller = std::string(trimBlanks(drop.caller));
  drop.ansi = (static_cast<unsigned char>(bytes[at.attrib]) & 0x08) != 0;
  drop.nodeFrom = "EXITINFO.BBS has no node";
  const int minutes = static_cast<short>(word(bytes, at.timeLimit));
  if (minutes < 0) {
    return dropFileFailure(in.path, "the time limit (byte " + std::to_string(at.timeLimit) +
                                        ") must be 0 minutes or more, not " +
                                        std::to_string(minutes));
  }
  drop.minutesLeft = std::min(minutes, kMaxMinutesLeft);
  return dropFileParsed(std::move(drop));
}

}  // namespace gag

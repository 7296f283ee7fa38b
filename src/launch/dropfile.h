// BBS drop files: the caller's connection, name and time left, as the board
// wrote them. Each format is one row of the table in dropfile_formats.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gag {

/// The drop-file layouts the door reads.
enum class DropFormat { kDoor32, kDoorSys, kDorinfo, kChainTxt, kCallinfo, kSfdoors, kExitinfo };

/// The longest time left a drop file can grant, in minutes; larger values are cut to this.
inline constexpr int kMaxMinutesLeft = 546;

/// The biggest drop file accepted, in bytes.
inline constexpr std::size_t kMaxDropFileBytes = 64 * 1024;

/// What the host needs from a drop file.
struct DropFile {
  DropFormat format = DropFormat::kDoor32;  ///< The layout the file was read as.
  int commType = 0;                         ///< 0 local / stdio, 1 serial, 2 telnet socket.
  int handle = -1;                 ///< The socket or comm handle; -1 unless commType is 1 or 2.
  /// DOOR32.SYS line 2 as written, even for comm type 0 (whose handle is never used unless a
  /// board's quirk says it is the caller's socket); -1 in the other formats.
  int handleAsWritten = -1;
  std::optional<int> minutesLeft;  ///< 0 (no time left) to kMaxMinutesLeft.
  std::string board;               ///< DOOR32.SYS line 4, the board's name; empty in the others.
  std::optional<int> node;         ///< The node number; nullopt when the file gives none.
  /// Where `node` came from ("line 11"), or why there is none, in words for the sysop.
  std::string nodeFrom;
  std::string caller;              ///< The caller's handle, else real name; for the sysop's log.
  std::optional<bool> ansi;        ///< The caller's terminal takes ANSI; nullopt: not said.
  /// The caller's screen rows (DOOR.SYS line 21, CHAIN.TXT line 10, CALLINFO.BBS line 23);
  /// nullopt when the file gives none, 0 or no number.
  std::optional<int> pageLength;
};

/// A drop file as a board's folder holds it, before it is read.
struct DropFileSeen {
  std::string name;  ///< Its name in the folder, as written.
  DropFormat format = DropFormat::kDoor32;  ///< The format its name gives.
  std::int64_t ageSeconds = 0;  ///< Since it was last written; negative when dated ahead.
};

/// A parsed drop file, or a one-line message starting "gagspinner: drop file ".
struct DropFileResult {
  std::optional<DropFile> drop;
  std::string error;   ///< Empty exactly when `drop` holds a value.
  std::string source;  ///< The file read (the one picked in a directory); empty when unknown.
  /// Every drop file in the folder of `source`, newest first, and which of them was read.
  std::vector<DropFileSeen> seen;
  std::optional<std::size_t> chosen;  ///< Into `seen`; nullopt when it is not among them.
  std::string chosenWhy;  ///< Why a directory gave that one, in words; empty for a file named.
  /// For the sysop, without the "gagspinner: " prefix: the file read may be a stale one.
  std::vector<std::string> warnings;
};

/// What the files beside a drop file tell about it; the reader on disk fills it.
struct DropContext {
  /// An EXITINFO.BBS was written together with it (Synchronet writes one with every
  /// DORINFOx.DEF, and names that file after its node in hexadecimal).
  bool exitinfoWrittenWith = false;
};

/// Parses a drop file's bytes; `path` names it in messages, and its file name tells the
/// formats that are known by name (the others are told by content).
DropFileResult parseDropFile(std::string_view content, std::string_view path,
                             const DropContext& context = {});

/// The format's name as boards and messages write it, such as "DOOR32.SYS".
std::string_view dropFormatName(DropFormat format);

}  // namespace gag

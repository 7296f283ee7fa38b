// BBS drop files: the caller's connection, name and time left, as the board
// wrote them. Each format is one row of the table in dropfile_formats.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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
  int node = 0;                    ///< The node number; 0 when missing or not a number.
  std::string caller;              ///< The caller's handle, else real name; for the sysop's log.
  std::optional<bool> ansi;        ///< The caller's terminal takes ANSI; nullopt: not said.
  /// The caller's screen rows (DOOR.SYS line 21, CHAIN.TXT line 10, CALLINFO.BBS line 23);
  /// nullopt when the file gives none, 0 or no number.
  std::optional<int> pageLength;
};

/// A parsed drop file, or a one-line message starting "gagspinner: drop file ".
struct DropFileResult {
  std::optional<DropFile> drop;
  std::string error;   ///< Empty exactly when `drop` holds a value.
  std::string source;  ///< The file read (the one picked in a directory); empty when unknown.
};

/// Parses a drop file's bytes; `path` names it in messages, and its file name tells the
/// formats that are known by name (the others are told by content).
DropFileResult parseDropFile(std::string_view content, std::string_view path);

/// The format's name as boards and messages write it, such as "DOOR32.SYS".
std::string_view dropFormatName(DropFormat format);

}  // namespace gag

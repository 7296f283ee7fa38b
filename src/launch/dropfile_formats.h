// The drop-file formats, one row each: what boards name the file, how the door
// tells it, where the node number comes from, and its parser. Adding a format
// is adding its row, its parser and its table of test cases.
#pragma once

#include <span>
#include <string_view>

#include "launch/dropfile.h"
#include "launch/dropfile_fields.h"

namespace gag {

/// What tells a format: the file's name, or its first line whatever the name.
enum class DropToldBy { kContent, kName };

/// How a format's bytes are laid out.
enum class DropLayout { kText, kBinary };

/// One drop-file format.
struct DropFormatRow {
  DropFormat format;
  std::string_view name;  ///< As boards and messages write it: "DOOR32.SYS".
  /// The file name boards give it, any case; '*' stands for the node's digits or letters.
  std::string_view fileName;
  DropToldBy toldBy;  ///< kName: by `fileName` alone; kContent: by `looksLike`, whatever the name.
  DropLayout layout;  ///< Lines of text, or a binary record.
  /// Whether a text file whose first line is `firstLine` is in this format (kContent rows).
  bool (*looksLike)(std::string_view firstLine);
  DropFileResult (*parse)(const DropInput& input);
  std::string_view nodeFrom;  ///< Where the node number comes from, in words.
};

/// Every format, in the order the door prefers them when a directory holds several.
std::span<const DropFormatRow> dropFormats();

/// The row of `format`.
const DropFormatRow& dropFormatRow(DropFormat format);

/// The row whose file name `fileName` is (any case, '*' one or more digits or letters), or
/// nullptr.
const DropFormatRow* dropFormatNamed(std::string_view fileName);

/// The parsers, each in its own file.
DropFileResult parseDoor32Sys(const DropInput& input);
DropFileResult parseDoorSys(const DropInput& input);
DropFileResult parseDorinfo(const DropInput& input);
DropFileResult parseChainTxt(const DropInput& input);
DropFileResult parseCallinfo(const DropInput& input);
DropFileResult parseSfdoors(const DropInput& input);
DropFileResult parseExitinfo(const DropInput& input);
bool looksLikeDoor32Sys(std::string_view firstLine);
bool looksLikeDoorSys(std::string_view firstLine);

}  // namespace gag

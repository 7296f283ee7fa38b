#include "launch/dropfile_formats.h"

#include <string>

namespace gag {
namespace {

// Preference order for a directory that holds several: the formats that can name the
// caller's socket and give the most first.
constexpr DropFormatRow kFormats[] = {
    {DropFormat::kDoor32, "DOOR32.SYS", "DOOR32.SYS", DropToldBy::kContent, DropLayout::kText,
     looksLikeDoor32Sys, parseDoor32Sys, "line 11"},
    {DropFormat::kDoorSys, "DOOR.SYS", "DOOR.SYS", DropToldBy::kContent, DropLayout::kText,
     looksLikeDoorSys, parseDoorSys, "line 4"},
    {DropFormat::kDorinfo, "DORINFOx.DEF", "DORINFO*.DEF", DropToldBy::kName, DropLayout::kText,
     nullptr, parseDorinfo,
     "the file name: DORINFO3.DEF is node 3, A is node 10; longer names in decimal, or in "
     "hexadecimal as Synchronet writes them"},
    {DropFormat::kChainTxt, "CHAIN.TXT", "CHAIN.TXT", DropToldBy::kName, DropLayout::kText, nullptr,
     parseChainTxt, "nowhere: CHAIN.TXT has no node"},
    {DropFormat::kCallinfo, "CALLINFO.BBS", "CALLINFO.BBS", DropToldBy::kName, DropLayout::kText,
     nullptr, parseCallinfo, "line 35, where the board writes one"},
    {DropFormat::kSfdoors, "SFDOORS.DAT", "SFDOORS.DAT", DropToldBy::kName, DropLayout::kText,
     nullptr, parseSfdoors, "line 24"},
    {DropFormat::kExitinfo, "EXITINFO.BBS", "EXITINFO.BBS", DropToldBy::kName, DropLayout::kBinary,
     nullptr, parseExitinfo, "nowhere: EXITINFO.BBS has no node"},
};

bool isNodeMark(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// '*' stands for one or more digits or letters, the node as the board writes it.
bool nameMatches(std::string_view pattern, std::string_view fileName) {
  const std::string name = upperAscii(fileName);
  const std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return pattern == name;
  const std::string_view head = pattern.substr(0, star);
  const std::string_view tail = pattern.substr(star + 1);
  if (name.size() <= head.size() + tail.size() || !name.starts_with(head) ||
      !name.ends_with(tail)) {
    return false;
  }
  for (std::size_t i = head.size(); i < name.size() - tail.size(); ++i) {
    if (!isNodeMark(name[i])) return false;
  }
  return true;
}

}  // namespace

std::span<const DropFormatRow> dropFormats() { return kFormats; }

const DropFormatRow& dropFormatRow(DropFormat format) {
  for (const DropFormatRow& row : kFormats) {
    if (row.format == format) return row;
  }
  // A format without a row gets the first one, DOOR32.SYS, so the reference is valid even then.
  return kFormats[0];
}

std::string_view dropFormatName(DropFormat format) { return dropFormatRow(format).name; }

const DropFormatRow* dropFormatNamed(std::string_view fileName) {
  for (const DropFormatRow& row : kFormats) {
    if (nameMatches(row.fileName, fileName)) return &row;
  }
  return nullptr;
}

}  // namespace gag

// Drop files as boards write them, for every test that parses, reads or runs
// with one. Each board's file is a sample (its lines and its line end); a test
// changes the fields it is about by line number, and cuts or extends it.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "launch/dropfile.h"

namespace gag::test {

/// A drop file as one board writes it.
struct DropSample {
  std::vector<std::string> lines;
  std::string eol = "\r\n";

  /// The file's text with `changes` made (1-based line number to text), cut to `count`
  /// lines or padded to it with "0" lines, each line ended with `eol`.
  std::string text(const std::map<int, std::string>& changes = {},
                   std::optional<std::size_t> count = std::nullopt) const {
    std::vector<std::string> out = lines;
    if (count) out.resize(*count, "0");
    for (const auto& [number, field] : changes)
      out.at(static_cast<std::size_t>(number) - 1) = field;
    std::string result;
    for (const std::string& line : out) result += line + eol;
    return result;
  }

  /// The same file with other line ends.
  DropSample withEol(std::string other) const { return {lines, std::move(other)}; }
};

/// DOOR32.SYS as Mystic writes it: telnet socket 5, 45 minutes left, ANSI, node 3.
inline const DropSample kMysticDoor32{
    {"2", "5", "38400", "Mystic BBS 1.12", "17", "Joe Caller", "Zorro", "100", "45", "1", "3"}};

/// DOOR32.SYS of a plain test board, LF line ends: standard input and output, 60 minutes.
inline const DropSample kTestBoardDoor32{
    {"0", "-1", "38400", "Test BBS", "7", "Jane Caller", "jcaller", "100", "60", "1", "1"}, "\n"};

/// WWIV 5.9's DOOR32.SYS for a caller with 253 minutes left, as it writes it: LF line ends,
/// comm type 0 with its own socket number on line 2, and line 9 in seconds.
inline const DropSample kWwivDoor32{
    {"0", "4", "38400", "WWIV 5.9.0", "1", "Test Sysop", "SYSOP", "255", "15180", "1", "1"}, "\n"};

/// A 52-line DOOR.SYS as GAP boards write it: COM1, node 2, 45 minutes, ANSI, 24 rows.
inline const DropSample kGapDoorSys{
    {// Lines 1-11: port, speeds, node, flags, the caller's name and place.
     "COM1:", "38400", "8", "2", "38400", "Y", "Y", "Y", "Y", "Joe Caller", "Springfield",
     // 12-21: phones, password, level, calls, last call, seconds and minutes left,
     // graphics, page length.
     "555-1234", "555-1234", "SECRET", "30", "12", "12/22/26", "2700", "45", "GR", "24",
     // 22-31: expert, conferences, expiry, record, protocol, transfers.
     "N", "1,2", "1", "12/31/99", "17", "Z", "0", "0", "0", "9999",
     // 32-42: birthday, directories, sysop, alias, event, flags, colour, credits.
     "01/01/80", "C:\\BBS\\", "C:\\BBS\\GEN\\", "The Sysop", "Zorro", "00:05", "Y", "N", "Y", "7",
     "0",
     // 43-52: scan date, call times, file limits, kilobytes, comment, doors, messages.
     "12/01/26", "20:30", "20:00", "99", "0", "0", "0", "", "0", "0"}};

/// WWIV 5.9's DOOR.SYS beside its DOOR32.SYS: 52 lines with LF line ends, "COM1" without a
/// colon on line 1, node 1 on line 4, 15180 seconds on line 18 and 253 minutes on line 19.
inline const DropSample kWwivDoorSys{
    {// Lines 1-11: port, speeds, node, flags, the caller's name and place.
     "COM1", "38400", "8", "1", "38400", "Y", "N", "N", "N", "Test Sysop", "Anytown, CA",
     // 12-19: phones, password, level, calls, last call, seconds and minutes left.
     "555-555-5555", "Test Sysop", "X", "255", "12", "12/22/26", "15180", "253",
     // 20-31: graphics, rows, expert, conferences, expiry, user, transfers.
     "GR", "25", "N", "1,2,3", "0", "12/31/99", "1", "Y", "0", "0", "0", "0",
     // 32-45: birthday, directories, sysop, alias, event, colours, times.
     "01/01/80", "/srv/wwiv/data/", "/srv/wwiv/gfiles/", "Test Sysop", "SYSOP", "00:01", "Y", "N",
     "N", "7", "0", "12/22/26", "20:31:05", "00:01",
     // 46-52: download limits, kilobytes, note, chains, posts.
     "99", "0", "0", "0", "", "0", "0"},
    "\n"};

/// DORINFO1.DEF as Magicka writes it for each node: CR LF, COM1 whatever the channel,
/// graphics 1, 45 minutes and the 13th line, -1.
inline const DropSample kMagickaDorinfo{{"Magicka Test BBS", "Joe", "Sysop", "COM1",
                                         "38400 BAUD,N,8,1", "0", "Jane", "Caller", "Anytown", "1",
                                         "30", "45", "-1"}};

/// DORINFOx.DEF as Synchronet 3 writes it: LF, every line in capitals, the DTE rate, 12
/// lines, 93 minutes left; it names the file after the node in hexadecimal.
inline const DropSample kSynchronetDorinfo{
    {"GAG TEST BBS", "JOE", "SYSOP", "COM1", "38400 BAUD,N,8,1", "0", "JANE", "CALLER", "ANYTOWN",
     "1", "50", "93"},
    "\n"};

/// DORINFO1.DEF as WWIV 5 writes it on the board's console: LF, the sysop's whole name on
/// line 2 and none on line 3, COM0, no last name or city, 12 lines.
inline const DropSample kWwivDorinfo{
    {"Test BBS", "Test Sysop", "", "COM0", "0 BAUD,N,8,1", "0", "SYSOP", "", "", "1", "255", "252"},
    "\n"};

/// CHAIN.TXT as WWIV 5.9 writes it: LF, 37 lines, the alias in capitals, seconds left as
/// "%8ld.00" (15180 here: 253 minutes), 80 by 25, remote.
inline const DropSample kWwivChainTxt{
    {// Lines 1-11: user, alias, real name, call sign, age, sex, gold, last on, screen, level.
     "1", "SYSOP", "Test Sysop", "", "30", "M", "      0.00", "12/22/26", "80", "25", "255",
     // 12-21: co-sysop, sysop, ANSI, remote, seconds left, directories, log, speed, port.
     "1", "1", "1", "1", "   15180.00", "/srv/wwiv/gfiles/", "/srv/wwiv/data/", "sysop.log",
     "38400", "1",
     // 22-30: system, sysop, logon second, seconds used, transfers, parity.
     "Test BBS", "Test Sysop", "73800", "120", "0", "0", "0", "0", "8N1",
     // 31-37: com speed, WWIVnet node, three flags, ar and dar.
     "38400", "1", "N", "N", "N", "0", "0"},
    "\n"};

/// CALLINFO.BBS as Synchronet writes it: 36 lines, 45 minutes, COLOR, 24 rows, remote, node 4.
inline const DropSample kSynchronetCallinfo{
    {// Lines 1-8: name, rate code, place, level, minutes, graphics, password, user.
     "Jane Caller", "6", "Anytown", "50", "45", "COLOR", "SECRET", "12",
     // 9-16: seconds, times, conferences, download counts.
     "2700", "20:30", "20:30 12/22/26", "", "0", "0", "0", "0",
     // 17-26: phone, last on, mode, protocol, scan date, logons, rows, message, transfers.
     "555-1234", "12/21/26 19:00", "NOVICE", "All", "12/01/26", "33", "24", "0", "1", "2",
     // 27-36: bits, local or remote, port, birthday, rate, flags, date, node, door.
     "8", "REMOTE", "COM1", "01/01/80", "38400", "FALSE", "Normal Connection", "12/22/26 20:30",
     "4", "0"}};

/// SFDOORS.DAT as Synchronet writes it: 32 lines, COM1, 45 minutes, ANSI, node 5.
inline const DropSample kSynchronetSfdoors{
    {// Lines 1-10: user, name, password, first name, rate, port, minutes, now, dir, ANSI.
     "12", "Jane Caller", "SECRET", "Jane", "38400", "1", "45", "73800", "/sbbs/node5/", "TRUE",
     // 11-21: level, transfers, allowed, logon, extra, flags, rate, error-free.
     "50", "1", "2", "60", "73500", "0", "FALSE", "FALSE", "FALSE", "38400", "FALSE",
     // 22-32: conference, dir, node, download limits, kilobytes, phone, city.
     "0", "0", "5", "15", "0", "100000", "0", "0", "0", "555-1234", "Anytown"}};

/// An EXITINFO.BBS record `size` bytes long (2363: RemoteAccess 2.x; less: the older layout)
/// for `name`, at `baud` (0: the board's console), with the ANSI bit and `minutes` left.
inline std::string exitinfoBbs(std::size_t size, const std::string& name, unsigned baud, bool ansi,
                               int minutes) {
  std::string bytes(size, '\0');
  const bool ra2 = size >= 2363;
  auto put16 = [&bytes](std::size_t at, unsigned value) {
    if (at + 1 >= bytes.size()) return;
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xff);
  };
  put16(0, baud);
  bytes[241] = static_cast<char>(name.size());
  bytes.replace(242, name.size(), name);
  if (const std::size_t attrib = ra2 ? 675 : 360; attrib < bytes.size()) {
    bytes[attrib] = ansi ? '\x08' : '\0';
  }
  put16(ra2 ? 1293 : 435, static_cast<unsigned>(minutes) & 0xffff);
  return bytes;
}

/// The test board's DOOR32.SYS naming comm type `commType`, handle `handle` and
/// `minutesLeft`: for tests about the channel the door picks.
inline std::string door32For(int commType, int handle, int minutesLeft = 60) {
  return kTestBoardDoor32.text({{1, std::to_string(commType)},
                                {2, std::to_string(handle)},
                                {9, std::to_string(minutesLeft)}});
}

/// One board's file of `format` and the name that board gives it, for the tests that go through
/// the whole format table: a format without a sample here does not compile (-Wswitch).
inline std::pair<std::string, std::string> dropFileSample(DropFormat format) {
  switch (format) {
    case DropFormat::kDoor32:
      return {"DOOR32.SYS", kMysticDoor32.text()};
    case DropFormat::kDoorSys:
      return {"DOOR.SYS", kGapDoorSys.text()};
    case DropFormat::kDorinfo:
      return {"DORINFO3.DEF", kMagickaDorinfo.text()};
    case DropFormat::kChainTxt:
      return {"CHAIN.TXT", kWwivChainTxt.text()};
    case DropFormat::kCallinfo:
      return {"CALLINFO.BBS", kSynchronetCallinfo.text()};
    case DropFormat::kSfdoors:
      return {"SFDOORS.DAT", kSynchronetSfdoors.text()};
    case DropFormat::kExitinfo:
      return {"EXITINFO.BBS", exitinfoBbs(2363, "Jane Caller", 38400, true, 45)};
  }
  return {};
}

/// `text` with blank lines added until it is `size` bytes long.
inline std::string padTo(std::string text, std::size_t size) {
  text.resize(size, '\n');
  return text;
}

}  // namespace gag::test

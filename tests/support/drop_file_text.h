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
    for (const auto& [number, field] : changes) out.at(static_cast<std::size_t>(number) - 1) = field;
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
     "01/01/80", "C:\\BBS\\", "C:\\BBS\\GEN\\", "The Sysop", "Zorro", "00:05", "Y", "N", "Y",
     "7", "0",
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

/// The test board's DOOR32.SYS naming comm type `commType`, handle `handle` and
/// `minutesLeft`: for tests about the channel the door picks.
inline std::string door32For(int commType, int handle, int minutesLeft = 60) {
  return kTestBoardDoor32.text({{1, std::to_string(commType)},
                                {2, std::to_string(handle)},
                                {9, std::to_string(minutesLeft)}});
}

/// `text` with blank lines added until it is `size` bytes long.
inline std::string padTo(std::string text, std::size_t size) {
  text.resize(size, '\n');
  return text;
}

}  // namespace gag::test

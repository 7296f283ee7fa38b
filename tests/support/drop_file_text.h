// Drop files as boards write them, for the tests that parse and read them.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace gag::test {

inline std::string join(const std::vector<std::string>& lines, const std::string& eol) {
  std::string text;
  for (const std::string& line : lines) text += line + eol;
  return text;
}

// A DOOR32.SYS as Mystic writes it, with some fields replaced (1-based line numbers).
inline std::string door32(std::map<int, std::string> changes = {},
                          const std::string& eol = "\r\n") {
  std::vector<std::string> lines = {
      "2", "5", "38400", "Mystic BBS 1.12", "17", "Joe Caller", "Zorro", "100", "45", "1", "3"};
  for (auto& [number, text] : changes) lines.at(number - 1) = text;
  return join(lines, eol);
}

// A DOOR.SYS of `count` lines with some fields replaced.
inline std::string doorSys(std::map<int, std::string> changes = {}, int count = 52,
                           const std::string& eol = "\r\n") {
  std::vector<std::string> lines(52, "0");
  lines[0] = "COM1:";
  lines[1] = "38400";
  lines[3] = "2";
  lines[9] = "Joe Caller";
  lines[10] = "Springfield";
  lines[17] = "2700";
  lines[18] = "45";
  lines[19] = "GR";
  lines[35] = "Zorro";
  for (auto& [number, text] : changes) lines.at(number - 1) = text;
  lines.resize(count);
  return join(lines, eol);
}

// WWIV 5.9's DOOR32.SYS for a caller with 253 minutes left, as it writes it: LF line ends,
// comm type 0 with its own socket number on line 2, and line 9 in seconds.
inline std::string wwivDoor32(const std::string& secondsLeft = "15180",
                              const std::string& board = "WWIV 5.9.0") {
  return join({"0", "4", "38400", board, "1", "Test Sysop", "SYSOP", "255", secondsLeft, "1", "1"},
              "\n");
}

// WWIV 5.9's DOOR.SYS beside it: 52 lines with LF line ends, "COM1" without a colon on
// line 1, node 1 on line 4, the seconds left on line 18 and the minutes on line 19.
inline std::string wwivDoorSys(const std::string& secondsLeft = "15180",
                               const std::string& minutesLeft = "253") {
  return join(
      {// Lines 1-11: port, speeds, node, flags, the caller's name and place.
       "COM1", "38400", "8", "1", "38400", "Y", "N", "N", "N", "Test Sysop", "Anytown, CA",
       // 12-19: phones, password, level, calls, last call, seconds and minutes left.
       "555-555-5555", "Test Sysop", "X", "255", "12", "12/22/26", secondsLeft, minutesLeft,
       // 20-31: graphics, rows, expert, conferences, expiry, user, transfers.
       "GR", "25", "N", "1,2,3", "0", "12/31/99", "1", "Y", "0", "0", "0", "0",
       // 32-45: birthday, directories, sysop, alias, event, colours, times.
       "01/01/80", "/srv/wwiv/data/", "/srv/wwiv/gfiles/", "Test Sysop", "SYSOP", "00:01", "Y", "N",
       "N", "7", "0", "12/22/26", "20:31:05", "00:01",
       // 46-52: download limits, kilobytes, note, chains, posts.
       "99", "0", "0", "0", "", "0", "0"},
      "\n");
}

// `text` with blank lines added until it is `size` bytes long.
inline std::string padTo(std::string text, std::size_t size) {
  text.resize(size, '\n');
  return text;
}

}  // namespace gag::test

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

// `text` with blank lines added until it is `size` bytes long.
inline std::string padTo(std::string text, std::size_t size) {
  text.resize(size, '\n');
  return text;
}

}  // namespace gag::test

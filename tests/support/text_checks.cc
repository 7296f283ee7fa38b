/*
 * Searches captured bytes and words the result for a failure message. What missingInOrder quotes
 * goes through printable first, so escape sequences show as text instead of acting on the terminal
 * that displays them.
 */
#include "text_checks.h"

#include <cstdio>

namespace gag::test {

std::string missingInOrder(std::string_view text, const std::vector<std::string>& pieces) {
  size_t at = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const size_t found = text.find(pieces[i], at);
    if (found == std::string_view::npos) {
      return "piece " + std::to_string(i) + " \"" + printable(pieces[i]) +
             "\" not found after offset " + std::to_string(at) + " in \"" +
             printable(text.substr(at, 400)) + "\"";
    }
    // The next search starts behind the whole piece, so pieces cannot share bytes: in "abab",
    // "aba" followed by "ab" fails at offset 3.
    at = found + pieces[i].size();
  }
  return "";
}

int countOf(std::string_view text, std::string_view needle) {
  int count = 0;
  // Matches do not overlap: "aa" occurs once in "aaa". The needle must not be empty, or the
  // position would never advance.
  for (size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

std::string printable(std::string_view text) {
  std::string out;
  // Unsigned, so that high bytes compare as 0x80 and up and not as negative numbers.
  for (unsigned char c : text) {
    switch (c) {
      case 0x1b:
        out += "\\e";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string_view lastBytes(std::string_view text, std::size_t count) {
  return text.substr(text.size() > count ? text.size() - count : 0);
}

}  // namespace gag::test

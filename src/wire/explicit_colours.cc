#include "wire/explicit_colours.h"

#include <algorithm>

namespace gag {

void ExplicitColours::append(std::string_view text, std::string& out) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!sequence_.empty()) {
      if (sequence_.size() == 1 && c != '[') {
        out += sequence_;  // not a control sequence: none of ours to spell out
        sequence_.clear();
      } else if (sequence_.size() > 1 && (byte < 0x20 || byte > 0x7e)) {
        // No sequence holds this byte (a joke's own text may hold anything): the bytes so far
        // go as they came, and this one is taken as any other.
        out += sequence_;
        sequence_.clear();
      } else {
        sequence_ += c;
        if (sequence_.size() > 2 && byte >= 0x40) {
          out += c == 'm' ? rendition(std::string_view(sequence_).substr(2, sequence_.size() - 3))
                          : sequence_;
          sequence_.clear();
        }
        continue;
      }
    }
    if (c == '\x1b') {
      sequence_ = c;
    } else if (c == '\x0c') {
      // The clear fills the screen with the background in force: black, not the terminal's own.
      out += "\x1b[" + spelt() + "m\x0c";
    } else {
      out += c;
    }
  }
}

std::string ExplicitColours::rendition(std::string_view parameters) {
  // Parameters as the door writes them: numbers between semicolons, an empty one a reset.
  // Anything else (a private marker, an intermediate byte) is no rendition of the door's: it
  // goes as it came, and the colours in force are no longer known.
  if (parameters.find_first_not_of("0123456789;") != std::string_view::npos) {
    foreground_ = background_ = Colour::kOther;
    return "\x1b[" + std::string(parameters) + "m";
  }
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = parameters.find(';', at);
    const std::string_view p =
        parameters.substr(at, end == std::string_view::npos ? end : end - at);
    int n = 0;
    for (char d : p) n = std::min(n * 10 + (d - '0'), 1000);  // past 999: none the door knows
    if (n == 0) {
      bold_ = false;
      foreground_ = background_ = Colour::kDefault;
    } else if (n == 1) {
      bold_ = true;
    } else if (n == 22) {
      bold_ = false;
    } else if ((n >= 30 && n <= 39) || (n >= 90 && n <= 97)) {
      foreground_ = n == 30   ? Colour::kBlack
                    : n == 37 ? Colour::kWhite
                    : n == 39 ? Colour::kDefault
                              : Colour::kOther;
    } else if ((n >= 40 && n <= 49) || (n >= 100 && n <= 107)) {
      background_ = n == 40   ? Colour::kBlack
                    : n == 44 ? Colour::kBlue
                    : n == 49 ? Colour::kDefault
                              : Colour::kOther;
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  const std::string colours = spelt();
  std::string out = "\x1b[";
  out += parameters;
  if (!colours.empty()) {
    if (!parameters.empty()) out += ';';
    else out += "0;";  // an empty list is a reset, which the colours would otherwise replace
    out += colours;
  }
  return out + "m";
}

std::string ExplicitColours::spelt() const {
  std::string colours;
  switch (foreground_) {
    case Colour::kDefault:
    case Colour::kWhite:
      colours = bold_ ? "97" : "37";
      break;
    case Colour::kBlack:
      colours = bold_ ? "90" : "30";  // a black dash stays black: it blanks its cell
      break;
    case Colour::kBlue:  // the door gives no text a blue of its own
    case Colour::kOther:
      break;
  }
  const char* background = background_ == Colour::kDefault || background_ == Colour::kBlack ? "40"
                           : background_ == Colour::kBlue                                    ? "44"
                                                                                             : "";
  if (*background != '\0') colours += (colours.empty() ? "" : ";") + std::string(background);
  return colours;
}

}  // namespace gag

#include "wire/log_text.h"

#include "wire/charset.h"
#include "wire/joke_charset.h"

namespace gag {
namespace {

// What a reader of the line could take for its end, or for a change of its direction: a log
// viewer that splits on U+2028 or NEL shows a forged line, and a right-to-left override turns
// the fields after it around on screen.
bool misleads(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || c == 0x061c ||
         c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

bool wellFormedUtf8(std::string_view text) {
  while (!text.empty()) {
    const Utf8Char next = readUtf8(text);
    if (next.status != Utf8Char::Status::kChar) return false;
    text.remove_prefix(next.length);
  }
  return true;
}

namespace {

struct FieldRule {
  std::size_t maxChars;
  bool quotes;     // '"' becomes '\''
  bool lineEnds;   // '\n' stays
};

std::string fieldText(std::string_view text, FieldRule rule) {
  // A name from a DOS board is CP437; one byte that is not UTF-8 says so for the whole text.
  const bool utf8 = wellFormedUtf8(text);
  std::string out;
  std::size_t chars = 0;
  while (!text.empty()) {
    if (chars == rule.maxChars) return out + "...";
    ++chars;
    const auto byte = static_cast<unsigned char>(text.front());
    std::string_view one = text.substr(0, 1);
    char32_t c = byte;
    if (utf8) {
      const Utf8Char next = readUtf8(text);
      one = text.substr(0, next.length);
      c = next.codePoint;
    } else if (byte >= 0x80) {
      one = cp437ToUtf8(byte);  // a letter or a box piece, never a control
    }
    text.remove_prefix(utf8 ? one.size() : 1);
    if (c == '\n' && rule.lineEnds) {
      out += '\n';
    } else if (misleads(c) && (utf8 || byte < 0x80)) {
      out += '?';
    } else if (c == '"' && rule.quotes) {
      out += '\'';
    } else {
      out += one;
    }
  }
  return out;
}

}  // namespace

std::string logFieldText(std::string_view text, std::size_t maxChars) {
  return fieldText(text, {maxChars, true, false});
}

std::string plainText(std::string_view text) {
  return fieldText(text, {std::string_view::npos, false, true});
}

}  // namespace gag

#include "wire/asciicast.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gag {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0. Overlong forms,
// surrogates and code points past U+10FFFF are refused, as a strict JSON reader refuses them.
size_t utf8SequenceLength(std::string_view s) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = at(0);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (s.size() < length || at(1) < low || at(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xbf) return 0;
  }
  return length;
}

// What a player's TERM may hold: a terminfo name, as a client names its terminal (RFC 1091's
// names are case-blind and mostly upper case; terminfo's are lower case).
std::string termName(std::string_view terminal) {
  constexpr std::size_t kLongest = 64;
  std::string name;
  for (const char c : terminal) {
    const bool fits = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      (c >= 'A' && c <= 'Z') || c == '-' || c == '+' || c == '.' || c == '_';
    if (!fits || name.size() == kLongest) return "ansi";
    name += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return name.empty() ? "ansi" : name;
}

}  // namespace

std::string jsonEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      const size_t length = utf8SequenceLength(text.substr(i));
      if (length == 0) {
        out += "\\ufffd";
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += static_cast<char>(byte);
    }
    ++i;
  }
  return out;
}

std::string asciicastHeader(int64_t unixTime, int rows, std::string_view terminal) {
  return "{\"version\": 2, \"width\": 80, \"height\": " + std::to_string(rows) +
         ", \"timestamp\": " + std::to_string(unixTime) + ", \"env\": {\"TERM\": \"" +
         termName(terminal) + "\"}}\n";
}

std::string asciicastEvent(int64_t millis, std::string_view text) {
  const int64_t at = std::max<int64_t>(millis, 0);
  char time[32];
  std::snprintf(time, sizeof time, "%lld.%03lld", static_cast<long long>(at / 1000),
                static_cast<long long>(at % 1000));
  return std::string("[") + time + ", \"o\", \"" + jsonEscape(text) + "\"]\n";
}

}  // namespace gag

#include "wire/joke_charset.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <vector>

#include "wire/charset.h"

namespace gag {
namespace {

using Status = Utf8Char::Status;

// The table is written here rather than asked of iconv at run time: the door needs no gconv
// modules on the board, and iconv's //TRANSLIT gives several characters for one ("..." for an
// ellipsis, "(C)" for a copyright sign), which would move every column after it. One character
// in, one CP437 character out keeps a joke's centring what the author saw.

// Latin-1 letters and signs CP437 lacks, and the plain look-alike each is written as.
struct Near {
  char32_t codePoint;
  unsigned char byte;
};
constexpr Near kNearTable[] = {
    // A no-break space as a blank: CP437's own (0xFF) is the byte telnet reserves, and
    // many line drivers drop it.
    {0x00A0, ' '},
    {0x00A4, '?'},
    {0x00A6, '|'},
    {0x00A8, '"'},
    {0x00A9, '?'},
    {0x00AE, '?'},
    {0x00AF, '-'},
    {0x00B3, '3'},
    {0x00B4, '\''},
    {0x00B8, ','},
    {0x00B9, '1'},
    {0x00BE, '?'},
    {0x00D7, 'x'},
    // Greek that CP437 draws under another name: its 0xE1 is both sharp s and beta, 0xE6 micro
    // and mu, 0xEA Omega and the ohm sign.
    {0x03B2, 0xE1},
    {0x03BC, 0xE6},
    {0x2126, 0xEA},
    {0x2205, 0xED},
    {0x2208, 0xEE},
    // Dashes, quotes and other punctuation as their ASCII forms.
    {0x2010, '-'},
    {0x2011, '-'},
    {0x2012, '-'},
    {0x2013, '-'},
    {0x2014, '-'},
    {0x2015, '-'},
    {0x2016, '|'},
    {0x2018, '\''},
    {0x2019, '\''},
    {0x201A, ','},
    {0x201B, '\''},
    {0x201C, '"'},
    {0x201D, '"'},
    {0x201E, '"'},
    {0x201F, '"'},
    {0x2020, '+'},
    {0x2022, 0xF9},
    {0x2024, '.'},
    {0x2027, 0xFA},
    {0x2032, '\''},
    {0x2033, '"'},
    {0x2035, '`'},
    {0x2039, '<'},
    {0x203A, '>'},
    {0x2043, '-'},
    {0x2044, '/'},
    {0x204E, '*'},
    {0x2070, '0'},
    {0x2074, '4'},
    {0x20AC, 'E'},
    {0x2190, '<'},
    {0x2191, '^'},
    {0x2192, '>'},
    {0x2193, 'v'},
    {0x2212, '-'},
    {0x2215, '/'},
    {0x2216, '\\'},
    {0x2217, '*'},
    {0x2223, '|'},
    {0x223C, '~'},
    {0x22C5, 0xFA},
    {0x2303, '^'},
    {0x25AA, 0xFE},
    {0x25AC, 0xDC},
    {0x25B2, '^'},
    {0x25B6, '>'},
    {0x25BA, '>'},
    {0x25BC, 'v'},
    {0x25C0, '<'},
    {0x25C4, '<'},
    {0x25CF, 0xF9},
};

// The base letter of each of U+00C0 to U+00FF and U+0100 to U+017F, for the ones CP437 lacks;
// '?' where there is none (thorn, ligatures). CP437's own letters are found first.
constexpr std::string_view kLatin1Letters =
    "AAAAAAACEEEEIIII"   // C0
    "DNOOOOO?OUUUUY??"   // D0
    "aaaaaaaceeeeiiii"   // E0
    "dnooooo?ouuuuy?y";  // F0
constexpr std::string_view kLatinExtendedA =
    "AaAaAaCcCcCcCcDd"   // 100
    "DdEeEeEeEeEeGgGg"   // 110
    "GgGgHhHhIiIiIiIi"   // 120
    "Ii??JjKkkLlLlLlL"   // 130
    "lLlNnNnNnnNnOoOo"   // 140
    "Oo??RrRrRrSsSsSs"   // 150
    "SsTtTtTtUuUuUuUu"   // 160
    "UuUuWwYyYZzZzZzs";  // 170
static_assert(kLatin1Letters.size() == 64 && kLatinExtendedA.size() == 128);

// U+2500 to U+257F. CP437 has the light and the double lines; heavy, dashed and rounded lines
// take the light line of the same shape, the diagonals take slashes.
constexpr std::array<unsigned char, 128> kBoxDrawing = [] {
  std::array<unsigned char, 128> t{};
  auto fill = [&t](int from, int to, unsigned char byte) {
    for (int i = from; i <= to; ++i) t[i] = byte;
  };
  fill(0x00, 0x01, 0xC4);  // ─ ━
  fill(0x02, 0x03, 0xB3);  // │ ┃
  fill(0x04, 0x05, 0xC4);  // ┄ ┅
  fill(0x06, 0x07, 0xB3);  // ┆ ┇
  fill(0x08, 0x09, 0xC4);  // ┈ ┉
  fill(0x0A, 0x0B, 0xB3);  // ┊ ┋
  fill(0x0C, 0x0F, 0xDA);  // ┌ and its heavy forms
  fill(0x10, 0x13, 0xBF);  // ┐
  fill(0x14, 0x17, 0xC0);  // └
  fill(0x18, 0x1B, 0xD9);  // ┘
  fill(0x1C, 0x23, 0xC3);  // ├
  fill(0x24, 0x2B, 0xB4);  // ┤
  fill(0x2C, 0x33, 0xC2);  // ┬
  fill(0x34, 0x3B, 0xC1);  // ┴
  fill(0x3C, 0x4B, 0xC5);  // ┼
  fill(0x4C, 0x4D, 0xC4);  // ╌ ╍
  fill(0x4E, 0x4F, 0xB3);  // ╎ ╏
  // 0x50 to 0x6C are CP437's double and mixed lines, found in its own table first.
  t[0x6D] = 0xDA;  // ╭
  t[0x6E] = 0xBF;  // ╮
  t[0x6F] = 0xD9;  // ╯
  t[0x70] = 0xC0;  // ╰
  t[0x71] = '/';
  t[0x72] = '\\';
  t[0x73] = 'X';
  for (int i = 0x74; i <= 0x7F; ++i) t[i] = (i % 2 == 0) ? 0xC4 : 0xB3;  // ╴ ╵ ╶ ╷ ...
  return t;
}();

// U+2580 to U+259F: the eighths take the half or full block nearest their shape.
constexpr std::string_view kBlockElements =
    "\xdf_\xdc\xdc\xdc\xdc\xdc\xdb\xdb\xdb\xdb\xdd\xdd\xdd\xdd\xdd"      // 2580 ▀ ▁ .. ▏
    "\xde\xb0\xb1\xb2\xdf\xde\xdc\xdc\xdf\xdb\xb1\xdb\xdb\xdf\xb1\xdb";  // 2590 ▐ ░ .. ▟
static_assert(kBlockElements.size() == 32);

// Marks that only change or join the characters around them: soft hyphens, combining accents (a
// file in decomposed form gives the bare letter), zero-width spaces and joiners, variation
// selectors.
bool isDropped(char32_t c) {
  return c == 0x00AD || (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) ||
         (c >= 0xFE20 && c <= 0xFE2F) || c == 0xFEFF;
}

bool isSpace(char32_t c) {
  return (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

struct Exact {
  char32_t codePoint;
  unsigned char byte;
  bool operator<(const Exact& other) const { return codePoint < other.codePoint; }
};

// CP437's upper half by code point, taken from the table the output side encodes with, so the
// two directions cannot disagree.
const std::vector<Exact>& exactTable() {
  static const std::vector<Exact> table = [] {
    std::vector<Exact> t;
    for (int byte = 0x80; byte <= 0xFE; ++byte) {  // 0xFF: see the no-break space above
      const Utf8Char c = readUtf8(cp437ToUtf8(static_cast<unsigned char>(byte)));
      t.push_back({c.codePoint, static_cast<unsigned char>(byte)});
    }
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Offset of the first byte at or above 0x80 in [from, size); size when there is none.
std::size_t findHighByte(const char* in, std::size_t from, std::size_t size) {
  std::size_t at = from;
  // Eight bytes at a time: joke text is mostly ASCII, and this runs over every byte of a file.
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, in + at, 8);
    if (word & 0x8080808080808080u) break;
  }
  while (at < size && static_cast<unsigned char>(in[at]) < 0x80) ++at;
  return at;
}

}  // namespace

std::optional<JokeCharset> parseJokeCharset(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "auto") return JokeCharset::kAuto;
  if (lower == "cp437") return JokeCharset::kCp437;
  if (lower == "utf-8" || lower == "utf8") return JokeCharset::kUtf8;
  return std::nullopt;
}

std::string_view jokeCharsetName(JokeCharset charset) {
  switch (charset) {
    case JokeCharset::kCp437:
      return "cp437";
    case JokeCharset::kUtf8:
      return "utf-8";
    case JokeCharset::kAuto:
      break;
  }
  return "auto";
}

Cp437Glyph unicodeToCp437(char32_t c) {
  if (c < 0x80) return {static_cast<unsigned char>(c), Cp437Fit::kExact};
  const auto& exact = exactTable();
  const auto found = std::lower_bound(exact.begin(), exact.end(), Exact{c, 0});
  if (found != exact.end() && found->codePoint == c) return {found->byte, Cp437Fit::kExact};
  for (const Near& n : kNearTable) {
    if (n.codePoint == c) {
      return {n.byte, n.byte == '?' ? Cp437Fit::kUnknown : Cp437Fit::kNearest};
    }
  }
  unsigned char byte = '?';
  if (c >= 0xC0 && c <= 0xFF) {
    byte = static_cast<unsigned char>(kLatin1Letters[c - 0xC0]);
  } else if (c >= 0x100 && c <= 0x17F) {
    byte = static_cast<unsigned char>(kLatinExtendedA[c - 0x100]);
  } else if (c >= 0x2500 && c <= 0x257F) {
    byte = kBoxDrawing[c - 0x2500];
  } else if (c >= 0x2580 && c <= 0x259F) {
    byte = static_cast<unsigned char>(kBlockElements[c - 0x2580]);
  } else if (c >= 0xFF01 && c <= 0xFF5E) {  // full-width ASCII
    byte = static_cast<unsigned char>(c - 0xFF01 + 0x21);
  } else if (isSpace(c)) {
    byte = ' ';
  } else if (isDropped(c)) {
    return {0, Cp437Fit::kDropped};
  }
  return {byte, byte == '?' ? Cp437Fit::kUnknown : Cp437Fit::kNearest};
}

Utf8Char readUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  const unsigned char lead = p[0];
  if (lead < 0x80) return {Status::kChar, 1, lead};
  std::uint8_t length;
  char32_t value;
  // The second byte's range is narrower after some leads: that is what rules out overlong
  // forms, surrogates and code points above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Status::kMalformed, 1, lead};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= size) return {Status::kCutShort, static_cast<std::uint8_t>(i), 0};
    const unsigned char byte = p[i];
    const bool fits = i == 1 ? byte >= low && byte <= high : isContinuation(byte);
    if (!fits) return {Status::kMalformed, 1, lead};
    value = value << 6 | (byte & 0x3F);
  }
  return {Status::kChar, length, value};
}

JokeCharset detectJokeCharset(std::string_view bytes, bool complete) {
  if (bytes.substr(0, 3) == kUtf8Bom) return JokeCharset::kUtf8;
  if (!complete && bytes.size() < 3 && kUtf8Bom.substr(0, bytes.size()) == bytes) {
    return JokeCharset::kAuto;
  }
  const std::size_t at = findHighByte(bytes.data(), 0, bytes.size());
  if (at == bytes.size()) return complete ? JokeCharset::kCp437 : JokeCharset::kAuto;
  switch (readUtf8(bytes.substr(at)).status) {
    case Status::kChar:
      return JokeCharset::kUtf8;
    case Status::kCutShort:
      return complete ? JokeCharset::kCp437 : JokeCharset::kAuto;
    case Status::kMalformed:
      break;
  }
  return JokeCharset::kCp437;
}

JokeDecoder::Step JokeDecoder::decode(const char* in, std::size_t size, char* out, bool last) {
  std::size_t read = 0;
  std::size_t written = 0;
  if (atStart_) {
    const std::string_view front(in, std::min<std::size_t>(size, 3));
    if (front == kUtf8Bom) {
      read = 3;
      droppedBom_ = true;
      if (charset_ == JokeCharset::kAuto) charset_ = JokeCharset::kUtf8;
    } else if (!last && kUtf8Bom.substr(0, front.size()) == front) {
      return {0, 0};  // too few bytes yet to tell a BOM (or nothing at all)
    }
    atStart_ = false;
  }
  // Moves the ASCII (or CP437) run [read, to) down to `written`; in place it is already there.
  auto keep = [&](std::size_t to) {
    if (out + written != in + read) std::memmove(out + written, in + read, to - read);
    written += to - read;
    read = to;
  };
  while (read < size) {
    if (charset_ == JokeCharset::kCp437) {
      keep(size);
      break;
    }
    const std::size_t high = findHighByte(in, read, size);
    keep(high);
    if (read == size) break;
    const Utf8Char c = readUtf8(std::string_view(in + read, size - read));
    if (c.status == Status::kCutShort && !last) break;  // decided once the rest comes
    if (charset_ == JokeCharset::kAuto) {
      charset_ = c.status == Status::kChar ? JokeCharset::kUtf8 : JokeCharset::kCp437;
      continue;
    }
    if (c.status != Status::kChar) {
      // Read as the CP437 character it is, so CP437 text pasted into a UTF-8 file still shows.
      ++malformed_;
      keep(read + 1);
      continue;
    }
    const Cp437Glyph glyph = unicodeToCp437(c.codePoint);
    if (glyph.fit != Cp437Fit::kExact) ++inexact_;
    read += c.length;
    if (glyph.fit != Cp437Fit::kDropped) out[written++] = static_cast<char>(glyph.byte);
  }
  return {read, written};
}

void JokeDecoder::decode(std::string_view bytes, std::string& out) {
  std::string joined;
  if (!carry_.empty()) {
    joined = carry_ + std::string(bytes);
    bytes = joined;
  }
  const std::size_t base = out.size();
  out.resize(base + bytes.size());
  const Step step = decode(bytes.data(), bytes.size(), out.data() + base, false);
  out.resize(base + step.written);
  carry_.assign(bytes.substr(step.consumed));
}

void JokeDecoder::finish(std::string& out) {
  const std::string rest = std::move(carry_);
  carry_.clear();
  const std::size_t base = out.size();
  out.resize(base + rest.size());
  const Step step = decode(rest.data(), rest.size(), out.data() + base, true);
  out.resize(base + step.written);
}

}  // namespace gag

/*
 * Decodes a joke file's bytes into characters paired with the CP437 byte shown for each. push and
 * finish put bytes in pending_ and let drain decide what they are, while decodeWhole is a shortcut
 * that changes no state. All of them share charset_, which may start as kAuto and is settled by a
 * byte-order mark or the first non-ASCII character. Bytes must be pushed in file order, with
 * finish called once at the end.
 */
#include "jokefile/shown_text.h"

#include <array>
#include <memory>
#include <string_view>

#include "wire/charset.h"
#include "wire/code_page.h"

namespace gag::jokes {
namespace {

using Status = Utf8Char::Status;

// The door's answer for every character of the Basic Multilingual Plane, asked once: a UTF-8
// file of box drawing and accents looks up each of its characters.
struct BmpEntry {
  unsigned char byte;
  Cp437Fit fit;
};
// The table is built on the first lookup and kept for the life of the process. It is made on the
// heap because 65536 entries are a lot for a stack frame.
const std::array<BmpEntry, 0x10000>& bmpTable() {
  static const auto table = [] {
    auto t = std::make_unique<std::array<BmpEntry, 0x10000>>();
    for (char32_t c = 0; c < 0x10000; ++c) {
      const Cp437Glyph glyph = unicodeToCp437(c);
      (*t)[c] = {glyph.byte, glyph.fit};
    }
    return t;
  }();
  return *table;
}

}  // namespace

char32_t cp437CodePoint(unsigned char byte) {
  static const std::array<char32_t, 256> table = [] {
    std::array<char32_t, 256> t{};
    for (int b = 0; b < 256; ++b)
      t[b] = readUtf8(cp437ToUtf8(static_cast<unsigned char>(b))).codePoint;
    return t;
  }();
  return table[byte];
}

ShownChar shownFor(char32_t codePoint) {
  if (codePoint < 0x80) return {codePoint, static_cast<unsigned char>(codePoint)};
  Cp437Glyph glyph;
  if (codePoint < 0x10000) {
    const BmpEntry& e = bmpTable()[codePoint];
    glyph = {e.byte, e.fit};
  } else {
    glyph = unicodeToCp437(codePoint);
  }
  return {codePoint, glyph.byte, glyph.fit == Cp437Fit::kExact, false,
          glyph.fit == Cp437Fit::kDropped};
}

ShownTextDecoder::ShownTextDecoder(JokeCharset charset) : charset_(charset) {}

ShownChar ShownTextDecoder::asCp437(unsigned char byte) const {
  return {cp437CodePoint(byte), byte, true, charset_ == JokeCharset::kUtf8 && byte >= 0x80};
}

ShownChar ShownTextDecoder::inCodePage(unsigned char byte) const {
  // Bytes of another code page go through Unicode to CP437. The dereference below relies on
  // callers sending bytes from 0x80 up only when codePageOf(charset_) has a value.
  if (byte < 0x80 || charset_ == JokeCharset::kCp437) return asCp437(byte);
  return shownFor(codePageToUnicode(*codePageOf(charset_), byte));
}

// Decides what the held-back bytes are, as wire's JokeDecoder does for the same bytes: a BOM at
// the very start, then one character at a time; unless `last`, a character cut short waits.
int ShownTextDecoder::drain(bool last, ShownChar out[4]) {
  int count = 0;
  auto take = [this](int n) {
    for (int i = n; i < pendingCount_; ++i) pending_[i - n] = pending_[i];
    pendingCount_ -= n;
  };
  if (atStart_) {
    const std::string_view held(reinterpret_cast<const char*>(pending_),
                                static_cast<std::size_t>(pendingCount_));
    if (held.size() >= 3 && held.substr(0, 3) == kUtf8Bom) {
      take(3);
      bom_ = true;
      if (charset_ == JokeCharset::kAuto) charset_ = JokeCharset::kUtf8;
    } else if (!last && kUtf8Bom.substr(0, held.size()) == held) {
      return 0;
    }
    atStart_ = false;
  }
  while (pendingCount_ > 0) {
    const unsigned char lead = pending_[0];
    if (lead < 0x80 || codePageOf(charset_)) {
      out[count++] = inCodePage(lead);
      take(1);
      continue;
    }
    const Utf8Char c = readUtf8(std::string_view(reinterpret_cast<const char*>(pending_),
                                                 static_cast<std::size_t>(pendingCount_)));
    if (c.status == Status::kCutShort && !last) break;
    if (charset_ == JokeCharset::kAuto) {
      // Settles the charset without taking a byte; the next turn of the loop reads the same bytes
      // under the new rule.
      charset_ = c.status == Status::kChar ? JokeCharset::kUtf8 : JokeCharset::kCp437;
      continue;
    }
    if (c.status != Status::kChar) {
      // Only the lead byte is given up, and those after it are read again. In a UTF-8 file E2 41
      // gives E2 as a malformed CP437 character, then a plain 'A'.
      out[count++] = asCp437(lead);
      take(1);
      continue;
    }
    out[count++] = shownFor(c.codePoint);
    take(c.length);
  }
  return count;
}

int ShownTextDecoder::push(unsigned char byte, ShownChar out[4]) {
  // Gives what drain would, without the trip through pending_. At the start of the file it must
  // not be used, since a byte-order mark may be beginning.
  if (!atStart_ && pendingCount_ == 0 && (byte < 0x80 || codePageOf(charset_))) {
    out[0] = inCodePage(byte);
    return 1;
  }
  pending_[pendingCount_++] = byte;
  return drain(false, out);
}

std::size_t ShownTextDecoder::decodeWhole(const unsigned char* p, std::size_t size,
                                          ShownChar& out) const {
  // Returning 0 sends the caller back to push, which alone can handle a possible byte-order mark,
  // held bytes or an unsettled charset.
  if (atStart_ || pendingCount_ > 0 || charset_ != JokeCharset::kUtf8) return 0;
  const Utf8Char c = readUtf8(std::string_view(reinterpret_cast<const char*>(p), size));
  switch (c.status) {
    case Status::kChar:
      out = shownFor(c.codePoint);
      return c.length;
    case Status::kMalformed:
      out = asCp437(p[0]);
      return 1;
    case Status::kCutShort:
      break;
  }
  return 0;
}

// With last set, a character cut short no longer waits: E2 82 at the end of a UTF-8 file becomes
// two malformed characters.
int ShownTextDecoder::finish(ShownChar out[4]) { return drain(true, out); }

}  // namespace gag::jokes

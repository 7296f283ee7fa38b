/*
 * Decodes joke bytes, read as UTF-8 or CP437, into characters with the CP437 byte that shows each.
 * push collects a multi-byte sequence in pending_, completeSequence checks it once it has its full
 * length, and flushAsCp437 gives the bytes out singly when they turn out not to be UTF-8. With
 * kAuto, the first non-ASCII bytes settle charset_ for the rest of the file. The tables behind the
 * lookups are built on first use.
 */
#include "jokes/shown_text.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "wire/charset.h"

namespace gag::jokes {
namespace {

// `bytes` must be exactly one sequence and not empty, as its length decides how many bits the lead
// gives. E2 94 80 has extra 2 and mask 0x0f, so 2, 0x14 and 0 join to 0x2500. Validity is left to
// the caller.
char32_t decodeUtf8Char(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return lead;
  const int extra = static_cast<int>(bytes.size()) - 1;
  char32_t value = lead & (0x3f >> extra);
  for (int i = 1; i <= extra; ++i)
    value = value << 6 | (static_cast<unsigned char>(bytes[i]) & 0x3f);
  return value;
}

// Unicode for each CP437 byte, from the table the caller's encoder uses.
const std::array<char32_t, 256>& cp437Table() {
  static const std::array<char32_t, 256> table = [] {
    std::array<char32_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = decodeUtf8Char(cp437ToUtf8(static_cast<unsigned char>(b)));
    return t;
  }();
  return table;
}

struct Reverse {
  char32_t codePoint;
  unsigned char byte;
};

// The upper half sorted by code point, for a binary search.
const std::array<Reverse, 128>& reverseTable() {
  static const std::array<Reverse, 128> table = [] {
    std::array<Reverse, 128> t{};
    for (int b = 0; b < 128; ++b)
      t[b] = {cp437Table()[b + 128], static_cast<unsigned char>(b + 128)};
    // exactCp437 searches by halves and finds nothing reliably without this order.
    std::sort(t.begin(), t.end(), [](Reverse a, Reverse b) { return a.codePoint < b.codePoint; });
    return t;
  }();
  return table;
}

// Plain stand-ins for common characters CP437 lacks.
constexpr Reverse kNearest[] = {
    {0x00c0, 'A'},  {0x00c1, 'A'},  {0x00c2, 'A'},  {0x00c3, 'A'},  {0x00c8, 'E'}, {0x00ca, 'E'},
    {0x00cb, 'E'},  {0x00cc, 'I'},  {0x00cd, 'I'},  {0x00ce, 'I'},  {0x00cf, 'I'}, {0x00d2, 'O'},
    {0x00d3, 'O'},  {0x00d4, 'O'},  {0x00d5, 'O'},  {0x00d8, 'O'},  {0x00d9, 'U'}, {0x00da, 'U'},
    {0x00db, 'U'},  {0x00dd, 'Y'},  {0x00e3, 'a'},  {0x00f5, 'o'},  {0x00f8, 'o'}, {0x00fd, 'y'},
    {0x2010, '-'},  {0x2011, '-'},  {0x2012, '-'},  {0x2013, '-'},  {0x2014, '-'}, {0x2015, '-'},
    {0x2018, '\''}, {0x2019, '\''}, {0x201a, '\''}, {0x201b, '\''}, {0x201c, '"'}, {0x201d, '"'},
    {0x201e, '"'},  {0x201f, '"'},  {0x2022, 0xf9}, {0x2032, '\''}, {0x2033, '"'},
};

}  // namespace

char32_t cp437CodePoint(unsigned char byte) { return cp437Table()[byte]; }

// Gives -1 when CP437 lacks the character. Below 0x80 the value is its own byte, which is why
// reverseTable holds only the upper half.
int exactCp437(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<int>(codePoint);
  const auto& table = reverseTable();
  const auto it = std::lower_bound(table.begin(), table.end(), codePoint,
                                   [](Reverse r, char32_t c) { return r.codePoint < c; });
  // lower_bound stops at the first entry not below codePoint, which may be a different character,
  // so equality is checked too.
  return it != table.end() && it->codePoint == codePoint ? it->byte : -1;
}

unsigned char nearestCp437(char32_t codePoint) {
  const int exact = exactCp437(codePoint);
  if (exact >= 0) return static_cast<unsigned char>(exact);
  // Reached only without an exact match. U+2019 becomes a plain apostrophe, and a character not in
  // the list becomes '?'.
  for (const Reverse& r : kNearest) {
    if (r.codePoint == codePoint) return r.byte;
  }
  return '?';
}

ShownTextDecoder::ShownTextDecoder(JokeCharset charset) : charset_(charset) {}

int ShownTextDecoder::flushAsCp437(ShownChar out[4]) {
  // The bytes are marked malformed only when the file is already read as UTF-8. Callers change
  // kAuto to kCp437 first, so the bytes that settle the charset are not marked.
  for (int i = 0; i < pendingCount_; ++i) {
    out[i] = {cp437CodePoint(pending_[i]), pending_[i], true, charset_ == JokeCharset::kUtf8};
  }
  const int count = pendingCount_;
  pendingCount_ = 0;
  pendingNeed_ = 0;
  return count;
}

int ShownTextDecoder::completeSequence(ShownChar out[4]) {
  const char32_t value = decodeUtf8Char(std::string_view(reinterpret_cast<const char*>(pending_),
                                                         static_cast<size_t>(pendingCount_)));
  const bool overlong = (pendingCount_ == 2 && value < 0x80) ||
                        (pendingCount_ == 3 && value < 0x800) ||
                        (pendingCount_ == 4 && value < 0x10000);
  // Well-formed bits can still be no character: E0 80 80 is an overlong 0, ED A0 80 a surrogate,
  // and F4 90 80 80 lies above 0x10ffff.
  if (overlong || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
    if (charset_ == JokeCharset::kAuto) charset_ = JokeCharset::kCp437;
    return flushAsCp437(out);
  }
  // Comes before the byte-order mark test, so a mark also settles the file as UTF-8.
  if (charset_ == JokeCharset::kAuto) charset_ = JokeCharset::kUtf8;
  pendingCount_ = 0;
  pendingNeed_ = 0;
  if (atStart_ && value == 0xfeff) {
    atStart_ = false;
    bom_ = true;
    return 0;
  }
  atStart_ = false;
  const int exact = exactCp437(value);
  out[0] = {value, exact >= 0 ? static_cast<unsigned char>(exact) : nearestCp437(value), exact >= 0,
            false};
  return 1;
}

int ShownTextDecoder::push(unsigned char byte, ShownChar out[4]) {
  if (charset_ == JokeCharset::kCp437) {
    atStart_ = false;
    out[0] = {cp437CodePoint(byte), byte, true, false};
    return 1;
  }
  if (pendingNeed_ > 0) {
    if ((byte & 0xc0) == 0x80) {
      pending_[pendingCount_++] = byte;
      return pendingCount_ == pendingNeed_ ? completeSequence(out) : 0;
    }
    // Cut short: the bytes so far are not UTF-8, and this one starts afresh.
    if (charset_ == JokeCharset::kAuto) charset_ = JokeCharset::kCp437;
    // At most three bytes are held here and the new one adds at most one character, so out[4] is
    // enough. The flush zeroes pendingNeed_, so the inner push cannot come back to this branch.
    const int count = flushAsCp437(out);
    return count + push(byte, out + count);
  }
  // ASCII reads the same either way, so kAuto stays undecided.
  if (byte < 0x80) {
    atStart_ = false;
    out[0] = {byte, byte, true, false};
    return 1;
  }
  // C0 and C1 could only begin overlong forms, F5 and up only values past 0x10ffff, and 80 to BF
  // cannot begin a sequence.
  const int need = byte >= 0xc2 && byte <= 0xdf   ? 2
                   : byte >= 0xe0 && byte <= 0xef ? 3
                   : byte >= 0xf0 && byte <= 0xf4 ? 4
                                                  : 0;
  if (need == 0) {
    if (charset_ == JokeCharset::kAuto) charset_ = JokeCharset::kCp437;
    pending_[0] = byte;
    pendingCount_ = 1;
    return flushAsCp437(out);
  }
  pending_[0] = byte;
  pendingCount_ = 1;
  pendingNeed_ = need;
  return 0;
}

int ShownTextDecoder::finish(ShownChar out[4]) {
  // Bytes still held can no longer be completed, so each becomes a CP437 character. If they were
  // the first non-ASCII bytes, the file counts as CP437.
  if (pendingCount_ == 0) return 0;
  if (charset_ == JokeCharset::kAuto) charset_ = JokeCharset::kCp437;
  return flushAsCp437(out);
}

}  // namespace gag::jokes

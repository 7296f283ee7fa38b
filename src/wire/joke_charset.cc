#include "wire/joke_charset.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "wire/ascii_run.h"

namespace gag {
namespace {

using Status = Utf8Char::Status;

// Offset of the first byte at or above 0x80 in [from, size); size when there is none.
std::size_t findHighByte(const char* in, std::size_t from, std::size_t size) {
  return from + asciiRun(std::string_view(in + from, size - from));
}

// Bytes at the end of [in, in + size) that begin a UTF-8 character the bytes do not finish.
std::size_t cutShortTail(const char* in, std::size_t size) {
  const std::size_t from = size > 3 ? size - 3 : 0;
  for (std::size_t at = size; at > from; --at) {
    const auto byte = static_cast<unsigned char>(in[at - 1]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    if (byte < 0xC0) return 0;
    const Utf8Char c = readUtf8(std::string_view(in + at - 1, size - at + 1));
    return c.status == Status::kCutShort ? size - at + 1 : 0;
  }
  return 0;
}

}  // namespace

std::optional<JokeCharset> parseJokeCharset(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "auto") return JokeCharset::kAuto;
  if (lower == "utf-8" || lower == "utf8") return JokeCharset::kUtf8;
  if (const auto page = parseCodePage(lower)) return jokeCharsetOf(*page);
  return std::nullopt;
}

std::string_view jokeCharsetName(JokeCharset charset) {
  if (const auto page = codePageOf(charset)) return codePageName(*page);
  return charset == JokeCharset::kUtf8 ? "utf-8" : "auto";
}

Cp437Glyph unicodeToCp437(char32_t c) {
  if (const auto own = unicodeToCodePage(CodePage::kCp437, c)) return {*own, Cp437Fit::kExact};
  const CharInfo info = charInfo(c);
  if (info.width == 0 && !info.pictographic) return {0, Cp437Fit::kDropped};
  if (const auto base = unicodeToCodePage(CodePage::kCp437, canonicalBase(c))) {
    return {*base, Cp437Fit::kNearest};
  }
  unsigned char single = 0;
  const bool stoodIn = forEachFallback(c, [&single](std::u32string_view text) {
    const auto own = text.size() == 1 ? unicodeToCodePage(CodePage::kCp437, text[0]) : std::nullopt;
    if (own) single = *own;
    return own.has_value();
  });
  if (stoodIn) return {single, Cp437Fit::kNearest};
  return {'?', Cp437Fit::kUnknown};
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
  std::size_t keep = size;
  if (charset_ == JokeCharset::kAuto) {
    const std::size_t high = findHighByte(in, read, size);
    if (high < size) {
      const Utf8Char c = readUtf8(std::string_view(in + high, size - high));
      if (c.status == Status::kCutShort && !last) {
        keep = high;  // decided once the rest comes
      } else {
        charset_ = c.status == Status::kChar ? JokeCharset::kUtf8 : JokeCharset::kCp437;
      }
    }
  }
  if (charset_ == JokeCharset::kUtf8 && !last) keep -= cutShortTail(in + read, keep - read);
  if (out + 0 != in + read) std::memmove(out, in + read, keep - read);
  return {keep, keep - read};
}

}  // namespace gag

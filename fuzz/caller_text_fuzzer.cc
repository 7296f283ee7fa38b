// What the door prints (and the joke text in it, which may hold any bytes) on its way to a
// terminal without ANSI, and to one that gets its colours spelt out. For any bytes, split into
// any prints that each end between two ASCII bytes, as the door's do: the result does not
// depend on the split; plain text holds no control but the line
// end and no blank before one; the spelt-out colours, their sequences taken away, leave the
// door's bytes as they were.
//
// Input: byte 0 seeds the print sizes and the moves between prints; the rest is printed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "wire/explicit_colours.h"
#include "wire/plain_rendition.h"

namespace {

// `text` without its SGR sequences (ESC [ digits and semicolons m): what remains of it.
std::string withoutRenditions(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) {
        ++end;
      }
      if (end < text.size() && text[end] == 'm') {
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string plainOf(std::string_view text, uint32_t seed, bool split) {
  gag::PlainRendition plain(gag::TerminalCharset{true, gag::CodePage::kCp437});
  ChunkSizes sizes(seed | 1u, 64);
  std::string out;
  std::size_t at = 0;
  int moves = 0;
  while (at < text.size()) {
    const std::size_t size = split ? sizes.next() + 1 : text.size();
    // The same moves at the same places either way: every 16 bytes, one more row down.
    const std::size_t blockEnd = std::min(text.size(), (at / 16 + 1) * 16);
    std::size_t end = std::min(blockEnd, at + size);
    // A print ends between two ASCII bytes, as the door's do: never inside a character.
    while (end < blockEnd && (static_cast<unsigned char>(text[end - 1]) >= 0x80 ||
                              static_cast<unsigned char>(text[end]) >= 0x80)) {
      ++end;
    }
    if (at % 16 == 0) plain.moveTo(static_cast<int>(seed % 70) + 1, ++moves);
    plain.append(text.substr(at, end - at), out);
    at = end;
  }
  plain.endLine(out);
  return out;
}

std::string spelt(std::string_view text, uint32_t seed) {
  gag::ExplicitColours colours;
  ChunkSizes sizes(seed | 1u, 64);
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t size = seed == 0 ? text.size() : sizes.next() + 1;
    colours.append(text.substr(at, size), out);
    at += size;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint32_t seed = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::string plain = plainOf(text, seed, true);
  FUZZ_CHECK(plain == plainOf(text, seed, false));
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const auto byte = static_cast<unsigned char>(plain[i]);
    FUZZ_CHECK(byte >= 0x20 || byte == '\n');
    FUZZ_CHECK(byte != 0x7f);
    if (byte == '\n' && i > 0) FUZZ_CHECK(plain[i - 1] != ' ');
  }

  // A sequence still open at the end is held for the next print: the comparisons leave it out.
  const std::string once = spelt(text, seed);
  FUZZ_CHECK(once == spelt(text, 0));
  std::string door = withoutRenditions(text);
  std::string back = withoutRenditions(once);
  FUZZ_CHECK(door.substr(0, back.size()) == back);
  return 0;
}

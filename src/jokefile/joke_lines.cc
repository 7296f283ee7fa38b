#include "jokefile/joke_lines.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "wire/terminal_text.h"
#include "wire/unicode_text.h"

namespace gag::jokes {
namespace {

constexpr int kTabStop = 8;

ShownChar blank() { return ShownChar{' ', ' ', true, false}; }

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); }

void dropTrailingBlanks(TextLine& line) {
  while (!line.empty() && line.back().codePoint == ' ') line.pop_back();
}

// Calls each(first, cluster, nfc) with every grapheme cluster of `raw`: its first element, its
// characters as read and in NFC.
template <class Each>
void eachClusterOf(const TextLine& raw, Each&& each) {
  std::u32string cluster, nfc;
  std::size_t start = 0;
  auto put = [&] {
    if (cluster.empty()) return;
    nfc.clear();
    appendNfc(cluster, nfc);
    each(raw[start], std::u32string_view(cluster), std::u32string_view(nfc));
    cluster.clear();
  };
  ClusterBreaks breaks;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (breaks.before(raw[i].codePoint)) {
      put();
      start = i;
    }
    cluster += raw[i].codePoint;
  }
  put();
}

}  // namespace

TextLine inCodePage(const TextLine& raw, CodePage page, uint64_t& dropped) {
  TextLine out;
  out.reserve(raw.size());
  const TerminalCharset caller{false, page};
  std::string bytes;
  std::u32string shown;
  eachClusterOf(raw, [&](const ShownChar& first, std::u32string_view cluster,
                          std::u32string_view nfc) {
    if (cluster.size() == 1 && isControl(cluster[0])) {
      // cleanLine resolves controls (escape sequences, CSI among them) by what they are.
      out.push_back(first);
      return;
    }
    bytes.clear();
    encodeCluster(caller, nfc, bytes);
    if (bytes.empty()) {
      ++dropped;
      return;
    }
    shown.clear();
    for (const char b : bytes) shown += codePageToUnicode(page, static_cast<unsigned char>(b));
    const bool exact = shown == nfc;
    const bool unknown = !exact && bytes == "?";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      ShownChar shownByte{shown[i], b, exact || i > 0, false, false, unknown && i == 0};
      if (i == 0) shownByte.source = nfc[0];
      out.push_back(shownByte);
    }
  });
  return out;
}

TextLine inColumns(const TextLine& raw, std::vector<std::u32string>& tails) {
  TextLine out;
  out.reserve(raw.size());
  auto join = [&](ShownChar& owner, std::u32string_view rest) {
    if (rest.empty()) return;
    if (owner.tail == 0) {
      tails.emplace_back();
      owner.tail = static_cast<std::uint32_t>(tails.size());
    }
    tails[owner.tail - 1] += rest;
  };
  eachClusterOf(raw, [&](const ShownChar& first, std::u32string_view cluster,
                          std::u32string_view nfc) {
    const int columns = cluster.size() == 1 && isControl(cluster[0]) ? 1 : clusterWidth(nfc);
    if (columns == 0 && !out.empty()) {
      // A mark or joiner alone takes no column: it goes with what stands before it.
      std::size_t owner = out.size() - 1;
      while (owner > 0 && out[owner].continuation) --owner;
      join(out[owner], cluster);
      return;
    }
    out.push_back(first);
    join(out.back(), cluster.substr(1));
    // A cluster as wide as its code points (an emoji sequence, most terminals) may take more.
    for (int column = 1; column < columns; ++column) {
      ShownChar more = first;
      more.continuation = true;
      out.push_back(more);
    }
  });
  return out;
}

bool isBlank(const TextLine& line) {
  // What the door leaves out (a zero-width character, a stray byte-order mark) shows as nothing,
  // and so does the second column of a wide character, which is no text of its own.
  return std::all_of(line.begin(), line.end(), [](const ShownChar& c) {
    return c.codePoint == ' ' || c.dropped || c.continuation;
  });
}

TextLine cleanLine(const TextLine& raw) {
  TextLine out;
  out.reserve(raw.size());
  std::size_t at = 0;  // the column the next character lands on, as on a printing terminal
  // An escape sequence goes whole: ESC [ parameters final, ESC and one more, or CSI (0x9B).
  enum class Escape { kNone, kAfterEsc, kInCsi } escape = Escape::kNone;
  // Puts `c` in the column `at`. A wide character is itself then its continuations, one a
  // column: one column of it overstruck takes the rest with it, so no part stands alone.
  auto place = [&](const ShownChar& c) {
    if (at < out.size()) {
      std::size_t from = at;
      while (from > 0 && out[from].continuation) --from;
      std::size_t to = from + 1;
      while (to < out.size() && out[to].continuation) ++to;
      if (to - from > 1) std::fill(out.begin() + from, out.begin() + to, blank());
      out[at] = c;
    } else {
      out.push_back(c);
    }
    ++at;
  };
  bool ownerPlaced = false;  // the character before, whose second column a continuation is
  for (const ShownChar& c : raw) {
    if (c.continuation) {
      // The second column of a wide character goes where its first went, or with it.
      if (ownerPlaced) place(c);
      continue;
    }
    ownerPlaced = false;
    if (escape == Escape::kAfterEsc) {
      // '[' opens a control sequence; intermediates (ESC ( B) go on to a final character.
      if (c.codePoint == '[') {
        escape = Escape::kInCsi;
      } else if (c.codePoint < 0x20 || c.codePoint > 0x2f) {
        escape = Escape::kNone;
      }
      continue;
    }
    if (escape == Escape::kInCsi) {
      if (c.codePoint >= 0x40 && c.codePoint <= 0x7e) escape = Escape::kNone;  // its final byte
      if (c.codePoint < 0x20 || c.codePoint > 0x7e) escape = Escape::kNone;    // cut short
      if (c.codePoint >= 0x20 && c.codePoint <= 0x7e) continue;
    }
    if (c.codePoint == 0x1b || c.codePoint == 0x9b) {
      escape = c.codePoint == 0x1b ? Escape::kAfterEsc : Escape::kInCsi;
      continue;
    }
    if (c.codePoint == '\b') {
      if (at > 0) --at;
      continue;
    }
    if (c.codePoint == '\t') {
      const std::size_t to = (at / kTabStop + 1) * kTabStop;
      while (out.size() < to) out.push_back(blank());
      at = to;
      continue;
    }
    if (isControl(c.codePoint)) continue;
    ShownChar put = c;
    // Wide, thin and no-break spaces are blanks to the door too (and CP437's own no-break space,
    // 0xFF, is a byte some boards send raw as a telnet command).
    if (put.cp437 == ' ' || put.codePoint == 0xa0) put = blank();
    // Overstruck: nroff underlines with "_ BS X" and bolds with "X BS X"; the letter stays.
    if (at < out.size() && (put.codePoint == '_' || put.codePoint == ' ')) {
      ++at;
      continue;
    }
    place(put);
    ownerPlaced = true;
  }
  dropTrailingBlanks(out);
  return out;
}

std::vector<TextLine> wrapLine(const TextLine& line, int most) {
  // Two columns at least: a '_' needs a blank before it.
  const auto limit = static_cast<std::size_t>(std::max(most, 2));
  std::vector<TextLine> lines;
  std::size_t from = 0;  // where the rest of `line` starts: it is never copied, so a long line
                         // costs its length, not its length times its rows
  std::size_t indent = 0;
  while (indent < line.size() && line[indent].codePoint == ' ') ++indent;
  if (indent >= limit) {
    from = indent;
    indent = 0;
  }
  const std::size_t keptIndent = indent * 2 < limit ? indent : 0;
  for (bool first = true;; first = false) {
    TextLine head;
    if (!first) {
      // A continuation starts at its next word, under the line's indent.
      while (from < line.size() && line[from].codePoint == ' ') ++from;
      if (from == line.size()) break;
      head.assign(keptIndent, blank());
    }
    if (head.empty() && from < line.size() && line[from].cp437 == '_') head.push_back(blank());
    const std::size_t room = limit - head.size();
    if (line.size() - from <= room) {
      head.insert(head.end(), line.begin() + static_cast<std::ptrdiff_t>(from), line.end());
      lines.push_back(std::move(head));
      break;
    }
    // The last blank that leaves the line within the limit, past the indent; a word wider than
    // the line is cut.
    const std::size_t floor = first ? from + indent : from;
    std::size_t cut = from + room;
    while (cut > floor && line[cut].codePoint != ' ') --cut;
    if (cut == floor) cut = from + room;
    // Never between the two columns of a wide character.
    while (cut > from + 1 && line[cut].continuation) --cut;
    head.insert(head.end(), line.begin() + static_cast<std::ptrdiff_t>(from),
                line.begin() + static_cast<std::ptrdiff_t>(cut));
    dropTrailingBlanks(head);
    lines.push_back(std::move(head));
    from = cut;
  }
  return lines;
}

}  // namespace gag::jokes

#include "jokes/joke_lines.h"

#include <algorithm>
#include <cstddef>

namespace gag::jokes {
namespace {

constexpr int kTabStop = 8;

ShownChar blank() { return ShownChar{' ', ' ', true, false}; }

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); }

void dropTrailingBlanks(TextLine& line) {
  while (!line.empty() && line.back().codePoint == ' ') line.pop_back();
}

}  // namespace

bool isBlank(const TextLine& line) {
  return std::all_of(line.begin(), line.end(),
                     [](const ShownChar& c) { return c.codePoint == ' '; });
}

TextLine cleanLine(const TextLine& raw) {
  TextLine out;
  out.reserve(raw.size());
  std::size_t at = 0;  // the column the next character lands on, as on a printing terminal
  for (const ShownChar& c : raw) {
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
    if (at < out.size()) {
      // Overstruck: nroff underlines with "_ BS X" and bolds with "X BS X"; the letter stays.
      if (put.codePoint != '_' && put.codePoint != ' ') out[at] = put;
    } else {
      out.push_back(put);
    }
    ++at;
  }
  dropTrailingBlanks(out);
  return out;
}

std::vector<TextLine> wrapLine(const TextLine& line, int most) {
  // Two columns at least: a '_' needs a blank before it.
  const auto limit = static_cast<std::size_t>(std::max(most, 2));
  std::vector<TextLine> lines;
  TextLine rest = line;
  std::size_t indent = 0;
  while (indent < rest.size() && rest[indent].codePoint == ' ') ++indent;
  if (indent >= limit) {
    rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(indent));
    indent = 0;
  }
  const std::size_t keptIndent = indent * 2 < limit ? indent : 0;

  bool first = true;
  while (true) {
    if (!first) {
      // A continuation starts at its first word, under the line's indent.
      std::size_t skip = 0;
      while (skip < rest.size() && rest[skip].codePoint == ' ') ++skip;
      rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(skip));
      if (rest.empty()) break;
      rest.insert(rest.begin(), keptIndent, blank());
    }
    if (!rest.empty() && rest.front().codePoint == '_') rest.insert(rest.begin(), blank());
    if (rest.size() <= limit) {
      lines.push_back(rest);
      break;
    }
    // The last blank that leaves the line within the limit, past the indent.
    const std::size_t floor = first ? indent : keptIndent;
    std::size_t cut = limit;
    while (cut > floor && rest[cut].codePoint != ' ') --cut;
    std::size_t next = cut;
    if (cut == floor) {
      cut = limit;  // one word wider than the line: cut it
      next = limit;
    }
    TextLine head(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(cut));
    dropTrailingBlanks(head);
    lines.push_back(std::move(head));
    rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(next));
    first = false;
  }
  return lines;
}

}  // namespace gag::jokes

#include "jokefile/cookie_shape.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace gag::jokes {
namespace {

using Lines = std::vector<TextLine>;

ShownChar blank() { return ShownChar{' ', ' ', true, false}; }

bool isBlankChar(const ShownChar& c) { return c.codePoint == ' '; }

std::size_t indentOf(const TextLine& line) {
  std::size_t n = 0;
  while (n < line.size() && isBlankChar(line[n])) ++n;
  return n;
}

bool isLetterOrDigit(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0xc0;
}

// Where the text after each inner run of blanks starts: two blanks after a sentence's end are
// a typist's habit and do not count, nor do blanks after a label ("Q:      ", "Symptom:   ").
void alignedColumns(const TextLine& line, std::vector<std::size_t>& columns) {
  constexpr std::size_t kLabel = 17;
  const std::size_t from = indentOf(line);
  for (std::size_t i = from; i < line.size(); ++i) {
    if (!isBlankChar(line[i])) continue;
    std::size_t end = i;
    while (end < line.size() && isBlankChar(line[end])) ++end;
    const std::size_t run = end - i;
    const bool afterLabel = i - from < kLabel && line[i - 1].codePoint == ':';
    if (end < line.size() && run >= 2 && !afterLabel) {
      constexpr std::u32string_view kSentenceEnds = U".!?;,\"')";
      if (run >= 3 || kSentenceEnds.find(line[i - 1].codePoint) == std::u32string_view::npos) {
        columns.push_back(end);
      }
    }
    i = end;
  }
}

// Drawn rather than written: most of what is on the line is neither letter nor digit. What
// the file held counts, not the '?' or look-alike a code page writes for it: Russian prose is
// prose to a CP437 import too.
bool isMostlySymbols(const TextLine& line) {
  std::size_t marks = 0, words = 0;
  for (const ShownChar& c : line) {
    if (isBlankChar(c)) continue;
    ++marks;
    if (isLetterOrDigit(c.source != 0 ? c.source : c.codePoint)) ++words;
  }
  return marks >= 4 && words * 2 < marks;
}

// How a paragraph was laid out: as text, by indents (verse, lists, indented paragraphs), or
// drawn (art, tables: columns lined up with blanks, lines of symbols).
enum class Layout { kProse, kIndented, kDrawn };

// `columns`: where text after blanks starts in the lines of the whole cookie, sorted; a column
// two lines share (a table's, also across a blank line after its heading) makes a drawing.
// One stray double blank in a line of prose is no table.
Layout layoutOf(const Lines& paragraph, const std::vector<std::size_t>& columns) {
  std::size_t least = SIZE_MAX;
  for (const TextLine& line : paragraph) least = std::min(least, indentOf(line));
  Layout layout = Layout::kProse;
  std::vector<std::size_t> own;
  for (std::size_t i = 0; i < paragraph.size(); ++i) {
    const TextLine& line = paragraph[i];
    if (isMostlySymbols(line)) return Layout::kDrawn;
    alignedColumns(line, own);
    // A first line indented alone is a paragraph's indent; a later line indented is layout.
    if (i > 0 && indentOf(line) > least) layout = Layout::kIndented;
  }
  for (const std::size_t column : own) {
    const auto [from, to] = std::equal_range(columns.begin(), columns.end(), column);
    if (to - from >= 2) return Layout::kDrawn;
  }
  return layout;
}

bool isAttribution(const TextLine& line) {
  const std::size_t at = indentOf(line);
  if (line.size() < at + 3) return false;
  const char32_t a = line[at].codePoint, b = line[at + 1].codePoint, c = line[at + 2].codePoint;
  if (a == 0x2014 || a == 0x2015) return c != '-';  // an em dash or a horizontal bar
  return a == '-' && b == '-' && c != '-';
}

// `line` as rows of at most `most`, as wrapLine makes them.
void putWrapped(const TextLine& line, int most, Lines& rows) {
  for (TextLine& row : wrapLine(line, most)) rows.push_back(std::move(row));
}

// The block's rows all as wide as its widest, from one column: centring moves them alike.
// False, with nothing put, when the block is wider than `most`.
bool putBlock(const Lines& lines, int most, Lines& rows) {
  std::size_t indent = SIZE_MAX, width = 0;
  for (const TextLine& line : lines) {
    if (isBlank(line)) continue;
    indent = std::min(indent, indentOf(line));
  }
  if (indent == SIZE_MAX) indent = 0;
  // A row starting with '_' would be a separator: one blank of the indent stays before them all.
  for (const TextLine& line : lines) {
    if (line.size() > indent && line[indent].cp437 == '_') {
      if (indent > 0) {
        --indent;
      }
      break;
    }
  }
  bool underscoreFirst = false;
  for (const TextLine& line : lines) {
    if (isBlank(line)) continue;
    width = std::max(width, line.size() - indent);
    underscoreFirst = underscoreFirst || line[indent].cp437 == '_';
  }
  const std::size_t lead = underscoreFirst ? 1 : 0;
  if (width + lead > static_cast<std::size_t>(most)) return false;
  for (const TextLine& line : lines) {
    if (isBlank(line)) {
      rows.emplace_back();
      continue;
    }
    TextLine row(lead, blank());
    row.insert(row.end(), line.begin() + static_cast<std::ptrdiff_t>(indent), line.end());
    row.resize(width + lead, blank());
    rows.push_back(std::move(row));
  }
  return true;
}

// The words of `lines`, in order; a word hyphenated across a line end ("un-" then
// "employment") stays one word.
Lines wordsOf(const Lines& lines) {
  Lines words;
  bool glue = false;
  for (const TextLine& line : lines) {
    TextLine word;
    auto endWord = [&] {
      if (word.empty()) return;
      const bool lower = word.front().codePoint >= 'a' && word.front().codePoint <= 'z';
      if (glue && lower && !words.empty()) {
        words.back().insert(words.back().end(), word.begin(), word.end());
      } else {
        words.push_back(std::move(word));
      }
      glue = false;
      word.clear();
    };
    for (const ShownChar& c : line) {
      if (!isBlankChar(c)) {
        word.push_back(c);
      } else {
        endWord();
      }
    }
    endWord();
    const TextLine& last = words.empty() ? TextLine{} : words.back();
    glue = last.size() >= 2 && last.back().codePoint == '-' &&
           isLetterOrDigit(last[last.size() - 2].codePoint);
  }
  return words;
}

// `words` filled into rows of at most `most`, the first row indented by `first` blanks and the
// rest by `rest` (each kept only when it leaves half a row), the last row never a lone word
// when the row before can spare one.
void putFilled(const Lines& words, std::size_t first, std::size_t rest, int most, Lines& rows) {
  const auto limit = static_cast<std::size_t>(most);
  if (first * 2 > limit) first = 0;
  if (rest * 2 > limit) rest = 0;
  std::vector<Lines> filled;
  std::size_t width = 0;
  for (const TextLine& word : words) {
    if (filled.empty() || width + 1 + word.size() > limit) {
      width = (filled.empty() ? first : rest) + word.size();
      filled.emplace_back();
    } else {
      width += 1 + word.size();
    }
    filled.back().push_back(word);
  }
  if (filled.size() >= 2 && filled.back().size() == 1 && filled[filled.size() - 2].size() >= 2) {
    Lines& before = filled[filled.size() - 2];
    if (rest + before.back().size() + 1 + filled.back().front().size() <= limit) {
      filled.back().insert(filled.back().begin(), std::move(before.back()));
      before.pop_back();
    }
  }
  for (std::size_t r = 0; r < filled.size(); ++r) {
    TextLine line(r == 0 ? first : rest, blank());
    for (std::size_t w = 0; w < filled[r].size(); ++w) {
      if (w > 0) line.push_back(blank());
      line.insert(line.end(), filled[r][w].begin(), filled[r][w].end());
    }
    putWrapped(line, most, rows);  // a word wider than a row is cut; '_' gets its blank
  }
}

// Whether the author broke `line` where it was full: the next word would not have fitted
// within the widest line.
bool brokeWhereFull(const TextLine& line, const TextLine& next, std::size_t widest) {
  const std::size_t from = indentOf(next);
  std::size_t word = 0;
  while (from + word < next.size() && !isBlankChar(next[from + word])) ++word;
  return line.size() + 1 + word > widest;
}

// `lines` that fit as written; otherwise in runs the author filled, each re-wrapped as a whole.
// A run ends at a line ended early (a dialogue's turn, a list's item) and before a line
// indented more than the one before it, unless that is the run's second line (a hanging
// indent); its rows keep its first line's indent, then its second line's.
void putProse(const Lines& lines, int most, Lines& rows) {
  std::size_t widest = 0;
  for (const TextLine& line : lines) widest = std::max(widest, line.size());
  if (widest <= static_cast<std::size_t>(most)) {
    for (const TextLine& line : lines) putWrapped(line, most, rows);
    return;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool last = i + 1 == lines.size();
    if (!last && !isBlank(lines[i + 1]) && brokeWhereFull(lines[i], lines[i + 1], widest) &&
        (indentOf(lines[i + 1]) <= indentOf(lines[i]) || i == start)) {
      continue;
    }
    const Lines run(lines.begin() + static_cast<std::ptrdiff_t>(start),
                    lines.begin() + static_cast<std::ptrdiff_t>(i + 1));
    if (run.size() == 1 && isBlank(run.front())) {
      rows.emplace_back();
    } else {
      const std::size_t first = indentOf(run.front());
      const std::size_t rest = run.size() > 1 ? indentOf(run[1]) : first;
      putFilled(wordsOf(run), first, rest, most, rows);
    }
    start = i + 1;
  }
}

}  // namespace

ShapedCookie shapeCookie(const std::vector<TextLine>& cookie, int most) {
  most = std::max(most, 2);
  // The attribution: from the last paragraph's first "--" line to the end.
  std::size_t end = cookie.size();
  while (end > 0 && isBlank(cookie[end - 1])) --end;
  std::size_t attribution = end;
  for (std::size_t i = end; i > 0 && !isBlank(cookie[i - 1]); --i) {
    if (isAttribution(cookie[i - 1])) attribution = i - 1;
  }
  // Paragraphs, and the blank lines between them.
  ShapedCookie shaped;
  Lines& rows = shaped.rows;
  Lines block;  // laid-out paragraphs in a row, with the blank lines between them
  bool drawn = false;
  std::size_t blanksInBlock = 0;
  auto endBlock = [&] {
    if (block.empty()) return;
    block.resize(block.size() - blanksInBlock);
    // Too wide as it stands: a drawing cannot be shown, indented text is wrapped by its runs.
    if (!putBlock(block, most, rows)) {
      if (drawn) shaped.tooWide = true;
      putProse(block, most, rows);
    }
    rows.insert(rows.end(), blanksInBlock, TextLine{});
    block.clear();
    drawn = false;
    blanksInBlock = 0;
  };
  std::vector<std::size_t> columns;
  for (std::size_t k = 0; k < attribution; ++k) alignedColumns(cookie[k], columns);
  std::sort(columns.begin(), columns.end());
  std::size_t i = 0;
  while (i < attribution) {
    if (isBlank(cookie[i])) {
      if (block.empty()) {
        rows.emplace_back();
      } else {
        block.emplace_back();
        ++blanksInBlock;
      }
      ++i;
      continue;
    }
    std::size_t stop = i;
    while (stop < attribution && !isBlank(cookie[stop])) ++stop;
    const Lines paragraph(cookie.begin() + static_cast<std::ptrdiff_t>(i),
                          cookie.begin() + static_cast<std::ptrdiff_t>(stop));
    const Layout layout = layoutOf(paragraph, columns);
    // An indented paragraph right after a block goes with it (a caption, the rest of a verse).
    if (layout != Layout::kProse || (!block.empty() && indentOf(paragraph.front()) > 0)) {
      blanksInBlock = 0;
      drawn = drawn || layout == Layout::kDrawn;
      block.insert(block.end(), paragraph.begin(), paragraph.end());
    } else {
      endBlock();
      putProse(paragraph, most, rows);
    }
    i = stop;
  }
  endBlock();
  Lines byline(cookie.begin() + static_cast<std::ptrdiff_t>(attribution),
               cookie.begin() + static_cast<std::ptrdiff_t>(end));
  if (byline.size() > 1 && putBlock(byline, most, rows)) byline.clear();
  for (const TextLine& line : byline) putWrapped(line, most, rows);
  if (shaped.tooWide) rows.clear();
  return shaped;
}

}  // namespace gag::jokes

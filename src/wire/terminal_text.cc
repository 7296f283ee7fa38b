#include "wire/terminal_text.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace gag {
namespace {

// The first stand-in for `c` the page has every character of, appended; whether there was one.
bool standIn(CodePage page, char32_t c, std::string& out) {
  return forEachFallback(c, [&](std::u32string_view text) {
    std::string bytes;
    for (const char32_t t : text) {
      const auto own = unicodeToCodePage(page, t);
      if (!own) return false;
      bytes += static_cast<char>(*own);
    }
    out += bytes;
    return true;
  });
}

// One of a page's letters with marks: its base letter and marks, in canonical order.
struct MarkedLetter {
  char32_t base;
  unsigned char byte;
  std::uint8_t markCount;
  char32_t marks[3];
  bool operator<(const MarkedLetter& other) const { return base < other.base; }
};

// `page`'s letters with marks, by base letter; worked out the first time a cluster the page lacks
// asks, once for each page.
const std::vector<MarkedLetter>& markedLetters(CodePage page) {
  static std::vector<std::once_flag> once(codePageCount());
  static std::vector<std::vector<MarkedLetter>> letters(codePageCount());
  const auto index = static_cast<std::size_t>(page);
  std::call_once(once[index], [&] {
    std::u32string d;
    for (int byte = 0x80; byte < 0x100; ++byte) {
      d.clear();
      appendDecomposition(codePageToUnicode(page, static_cast<unsigned char>(byte)), d);
      if (d.size() < 2 || d.size() > 4) continue;
      MarkedLetter letter{d[0], static_cast<unsigned char>(byte),
                          static_cast<std::uint8_t>(d.size() - 1), {}};
      std::copy(d.begin() + 1, d.end(), letter.marks);
      letters[index].push_back(letter);
    }
    std::stable_sort(letters[index].begin(), letters[index].end());
  });
  return letters[index];
}

// The page's character nearest `cluster`: its base letter with as many of its marks as the page
// has together, none it lacks (ế gives ê where the page has ê and é but not ế); the marks nearer
// the letter win a tie. Nullopt when no character of the page keeps a mark.
std::optional<unsigned char> nearestInPage(CodePage page, std::u32string_view cluster) {
  std::u32string wanted;
  for (const char32_t c : cluster) appendDecomposition(c, wanted);
  if (wanted.size() < 2) return std::nullopt;
  const std::vector<MarkedLetter>& letters = markedLetters(page);
  const auto [from, to] = std::equal_range(letters.begin(), letters.end(),
                                           MarkedLetter{wanted[0], 0, 0, {}});
  std::optional<unsigned char> best;
  std::u32string bestAt, at;
  for (auto letter = from; letter != to; ++letter) {
    // Its marks must be among the cluster's, in the same order.
    at.clear();
    std::size_t next = 1;
    for (std::size_t i = 0; i < letter->markCount; ++i) {
      while (next < wanted.size() && wanted[next] != letter->marks[i]) ++next;
      if (next == wanted.size()) break;
      at += static_cast<char32_t>(next++);
    }
    if (at.size() != letter->markCount) continue;
    if (!best || at.size() > bestAt.size() || (at.size() == bestAt.size() && at < bestAt)) {
      best = letter->byte;
      bestAt = at;
    }
  }
  return best;
}

// Whether a code point of `cluster` changes what the rest of it means (a stroke through it, a
// circle round it): then neither its base letter nor the nearest character says what it says.
bool changesMeaning(std::u32string_view cluster) {
  for (const char32_t c : cluster) {
    if (c >= 0x300 && charInfo(c).changesMeaning) return true;
  }
  return false;
}

bool encodeInPage(CodePage page, std::u32string_view cluster, std::string& out);

// A cluster whose marks change its meaning, which the page has not as it is: "not" and what is
// left where every such mark negates ("≰" is "!≤" where the page has "≤", else "!<="), else a
// stand-in for the whole, else '?'. Never the base alone: "≠" is never "=".
void encodeMeaning(CodePage page, std::u32string_view cluster, std::string& out) {
  std::u32string decomposed, rest, nfc;
  for (const char32_t c : cluster) appendDecomposition(c, decomposed);
  bool negated = false, other = false;
  for (const char32_t c : decomposed) {
    const CharInfo info = charInfo(c);
    if (!info.changesMeaning) {
      rest += c;
    } else if (info.negates) {
      negated = true;
    } else {
      other = true;
    }
  }
  if (negated && !other && !rest.empty() && charInfo(rest[0]).width > 0) {
    appendNfc(rest, nfc);
    std::string said;
    if (encodeInPage(page, nfc, said) && said != "?") {
      out += '!';
      out += said;
      return;
    }
  }
  if (cluster.size() == 1 && standIn(page, cluster[0], out)) return;
  out += '?';
}

// The code page's bytes for `cluster`; false when its first code point draws nothing there.
bool encodeInPage(CodePage page, std::u32string_view cluster, std::string& out) {
  const char32_t c = cluster[0];
  const auto own = unicodeToCodePage(page, c);
  const CharInfo info = charInfo(c);
  if (!own && info.width == 0 && !info.pictographic) return false;  // a mark or format character
  if (changesMeaning(cluster) && !(own && cluster.size() == 1)) {
    encodeMeaning(page, cluster, out);
    return true;
  }
  if (own) {
    out += static_cast<char>(*own);
    // CR LF is one cluster and two bytes; other marks after a character the page has are
    // dropped (NFC has already joined those it can).
    if (c == '\r' && cluster.size() > 1 && cluster[1] == '\n') out += '\n';
    return true;
  }
  if (const auto nearest = nearestInPage(page, cluster)) {
    out += static_cast<char>(*nearest);
    return true;
  }
  if (const auto base = unicodeToCodePage(page, canonicalBase(c))) {
    out += static_cast<char>(*base);
    return true;
  }
  if (standIn(page, c, out)) return true;
  out += '?';  // one for the whole cluster: an emoji sequence is one thing to the reader
  return true;
}

}  // namespace

Utf8Char nextCodePoint(std::string_view text) {
  const Utf8Char c = readUtf8(text);
  if (c.status == Utf8Char::Status::kChar) return c;
  const auto byte = static_cast<unsigned char>(text[0]);
  return {Utf8Char::Status::kMalformed, 1, codePageToUnicode(CodePage::kCp437, byte)};
}

void encodeCluster(const TerminalCharset& charset, std::u32string_view cluster, std::string& out) {
  if (charset.utf8) {
    for (const char32_t c : cluster) {
      if (!isBidiControl(c)) appendUtf8(c, out);
    }
    return;
  }
  // A mark or format character the page lacks gives way to what follows it in the cluster.
  while (!cluster.empty() && !encodeInPage(charset.codePage, cluster, out)) {
    cluster.remove_prefix(1);
  }
}

int clusterColumns(const TerminalCharset& charset, std::u32string_view cluster) {
  if (charset.utf8) return clusterWidth(cluster, charset.counting);
  std::string bytes;
  encodeCluster(charset, cluster, bytes);
  return static_cast<int>(bytes.size());
}

int textColumns(const TerminalCharset& charset, std::string_view text) {
  int columns = 0;
  std::size_t ascii = 0;
  while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
  if (ascii == text.size()) return static_cast<int>(ascii);  // one column a byte, controls too
  forEachCluster(text, [&](std::u32string_view cluster) {
    columns += clusterColumns(charset, cluster);
  });
  return columns;
}

}  // namespace gag

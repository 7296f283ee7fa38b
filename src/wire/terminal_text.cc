#include "wire/terminal_text.h"

namespace gag {
namespace {

// The code page's bytes for `cluster`; false when its first code point draws nothing there.
bool encodeInPage(CodePage page, std::u32string_view cluster, std::string& out) {
  const char32_t c = cluster[0];
  if (const auto own = unicodeToCodePage(page, c)) {
    out += static_cast<char>(*own);
    // CR LF is one cluster and two bytes; other marks after a character the page has are
    // dropped (NFC has already joined those it can).
    if (c == '\r' && cluster.size() > 1 && cluster[1] == '\n') out += '\n';
    return true;
  }
  const CharInfo info = charInfo(c);
  if (info.width == 0 && !info.pictographic) return false;  // a mark or format character
  if (const auto base = unicodeToCodePage(page, canonicalBase(c))) {
    out += static_cast<char>(*base);
    return true;
  }
  // The first stand-in the page has every character of.
  const bool stoodIn = forEachFallback(c, [&](std::u32string_view text) {
    std::string bytes;
    for (const char32_t t : text) {
      const auto own = unicodeToCodePage(page, t);
      if (!own) return false;
      bytes += static_cast<char>(*own);
    }
    out += bytes;
    return true;
  });
  if (stoodIn) return true;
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

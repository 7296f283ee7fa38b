// Text as a caller's terminal gets it: UTF-8 as written, or an 8-bit code page with the
// nearest it has for each grapheme cluster. What a cluster becomes also decides the columns
// it takes, so a line is laid out after it is encoded.
#pragma once

#include <string>
#include <string_view>

#include "wire/code_page.h"
#include "wire/unicode_text.h"

namespace gag {

/// The character set of a caller's terminal.
struct TerminalCharset {
  bool utf8 = false;                    ///< UTF-8; else `codePage`.
  CodePage codePage = CodePage::kCp437;  ///< The 8-bit code page, when not UTF-8.
  ClusterCounting counting = {};         ///< How a UTF-8 terminal counts disputed clusters.
};

/// Appends what `charset` gets for `cluster`, one grapheme cluster in NFC. UTF-8 gets it as
/// written, less bidirectional controls. A code page gets its own character, else the one that
/// keeps the most of its marks, else the base letter of its canonical decomposition, else a
/// short fallback, else one '?' for the cluster; marks and format characters the page lacks give
/// nothing. A cluster that a mark changes the meaning of (U+0338 in "≠", an enclosing circle)
/// gets the page's own character, a fallback that says the same ("!="), or '?', never its base.
void encodeCluster(const TerminalCharset& charset, std::u32string_view cluster, std::string& out);

/// The columns `cluster` takes on a terminal of `charset` once encoded.
int clusterColumns(const TerminalCharset& charset, std::u32string_view cluster);

/// Calls `each` with every grapheme cluster of UTF-8 `text`, in order. A byte that forms no
/// UTF-8 is read as the CP437 character it is.
template <class Each>
void forEachCluster(std::string_view text, Each&& each);

/// The columns UTF-8 `text` takes on a terminal of `charset`; a control counts one.
int textColumns(const TerminalCharset& charset, std::string_view text);

// -- implementation

/// The code point at the front of `text` (not empty), and its length in bytes.
Utf8Char nextCodePoint(std::string_view text);

template <class Each>
void forEachCluster(std::string_view text, Each&& each) {
  std::u32string cluster;
  ClusterBreaks breaks;
  while (!text.empty()) {
    const Utf8Char c = nextCodePoint(text);
    text.remove_prefix(c.length);
    if (breaks.before(c.codePoint) && !cluster.empty()) {
      each(std::u32string_view(cluster));
      cluster.clear();
    }
    cluster += c.codePoint;
  }
  if (!cluster.empty()) each(std::u32string_view(cluster));
}

}  // namespace gag

// The generated tables held to their references: every line of Unicode's own grapheme-break
// test file, and NFC and widths against utf8proc, which the build machine has from Debian.
#include "wire/unicode_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef GAG_HAVE_UTF8PROC
#include <utf8proc.h>
#endif

#include "wire/terminal_text.h"
#include "wire/unicode_tables.h"

namespace gag {
namespace {

// Steps forward by the length readUtf8 reports, so the loop relies on that length being at least 1
// for any text that is not empty.
std::u32string codePoints(std::string_view utf8) {
  std::u32string out;
  while (!utf8.empty()) {
    const Utf8Char c = readUtf8(utf8);
    out += c.codePoint;
    utf8.remove_prefix(c.length);
  }
  return out;
}

std::string utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) appendUtf8(c, out);
  return out;
}

TEST(ClusterBreaks, EveryCaseOfUnicodesGraphemeBreakTest) {
  std::ifstream file("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt");
  if (!file) GTEST_SKIP() << "GraphemeBreakTest.txt is absent (Debian package unicode-data)";
  std::string line;
  int cases = 0;
  while (std::getline(file, line)) {
    // Cuts off the comment at the end of the line. With no '#' in it, find returns npos and the
    // whole line is kept.
    line = line.substr(0, line.find('#'));
    std::istringstream in(line);
    std::string token;
    std::u32string text;
    std::vector<bool> breaks;
    while (in >> token) {
      if (token == "\xc3\xb7") {
        breaks.push_back(true);  // ÷
      } else if (token == "\xc3\x97") {
        breaks.push_back(false);  // ×
      } else {
        text += static_cast<char32_t>(std::stoul(token, nullptr, 16));
      }
    }
    // Comment lines and blank lines have no code points left and do not count as cases.
    if (text.empty()) continue;
    // Whether a break comes before a character depends on those before it, so each line needs a
    // fresh object. The file puts a mark before each code point and one after the last: two code
    // points come with three marks, breaks[i] belongs in front of text[i], and the final mark is
    // not compared.
    ClusterBreaks found;
    for (std::size_t i = 0; i < text.size(); ++i) {
      EXPECT_EQ(found.before(text[i]), breaks[i]) << line << " at " << i;
    }
    ++cases;
  }
  // Guards against passing on a file that opened but yielded few or no cases.
  EXPECT_GT(cases, 500);
}

TEST(Nfc, ClustersComposeAsUnicodeSays) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  // In the case of two marks, U+0323 below the letter sorts ahead of U+0308 above it. It then
  // joins the "a" as U+1EA1, and U+0308 is left standing alone. The three jamo U+1100, U+1161 and
  // U+11A8 become the one syllable U+AC01.
  const Case cases[] = {
      {"accent after its letter", "e\xcc\x81", "\xc3\xa9"},
      {"two marks out of order", "a\xcc\x88\xcc\xa3", "\xe1\xba\xa1\xcc\x88"},
      {"Hangul jamo", "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8", "\xea\xb0\x81"},
      {"excluded from composition", "\xe0\xa4\x95\xe0\xa4\xbc", "\xe0\xa4\x95\xe0\xa4\xbc"},
      {"singleton", "\xe2\x84\xa6", "\xce\xa9"},  // ohm sign: Omega
      {"already composed", "\xc3\xb1", "\xc3\xb1"},
  };
  for (const Case& c : cases) {
    std::u32string out;
    appendNfc(codePoints(c.in), out);
    EXPECT_EQ(utf8(out), c.want) << c.name;
  }
}

#ifdef GAG_HAVE_UTF8PROC
TEST(Nfc, EveryCodePointAloneAsUtf8proc) {
  // Begins at 1 because utf8proc_NFC takes a C string, which a NUL would end at once. Surrogates
  // are skipped below because they have no valid UTF-8 form.
  for (char32_t c = 1; c < 0x110000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    std::u32string out;
    appendNfc(std::u32string(1, c), out);
    const std::string in = utf8(std::u32string(1, c));
    utf8proc_uint8_t* theirs = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(in.c_str()));
    ASSERT_EQ(utf8(out), reinterpret_cast<const char*>(theirs)) << std::hex << uint32_t(c);
    std::free(theirs);
  }
}

// Columns as utf8proc gives them, but where a terminal's cell is the thing counted: a control
// takes the column its byte always took, a spacing mark alone one, and a Hangul vowel or final
// consonant nothing, being part of its syllable.
TEST(CharInfo, WidthsAsUtf8procSaveWhereCellsDiffer) {
  int compared = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    if (category == UTF8PROC_CATEGORY_CN || category == UTF8PROC_CATEGORY_CS ||
        category == UTF8PROC_CATEGORY_CO || category == UTF8PROC_CATEGORY_CC ||
        category == UTF8PROC_CATEGORY_MC) {
      continue;
    }
    if ((c >= 0x1160 && c <= 0x11FF) || (c >= 0xD7B0 && c <= 0xD7FF)) continue;
    ++compared;
    ASSERT_EQ(charInfo(c).width, utf8proc_charwidth(static_cast<utf8proc_int32_t>(c)))
        << std::hex << uint32_t(c);
  }
  EXPECT_GT(compared, 100000);
}
#endif

// Plain text is looked up in a table of its own; it must say what the ranges say.
TEST(CharInfo, AsciiTableAgreesWithTheRanges) {
  const unicode::CharRange* ranges = unicode::kCharRanges;
  for (char32_t c = 0; c < 0x80; ++c) {
    const auto* in =
        std::upper_bound(ranges, ranges + unicode::kCharRangeCount, c,
                         [](char32_t w, const unicode::CharRange& r) { return w < r.first; }) -
        1;
    ASSERT_LE(in->first, c);
    ASSERT_GE(in->last, c);
    EXPECT_EQ(unicode::kAsciiProps[c], in->props) << std::hex << uint32_t(c);
  }
}

// Each cluster as the two ways of counting give it: adding up wcwidth for each code point (xterm,
// konsole, foot, tmux, xterm.js, libvterm) and one glyph a cluster (kitty, mlterm), and as CP437
// gets it.
TEST(Columns, ClustersOnEachKindOfTerminal) {
  ClusterCounting glyphs;
  for (const DisputedCluster kind :
       {DisputedCluster::kSpacingMark, DisputedCluster::kEmojiZwj, DisputedCluster::kEmojiModifier,
        DisputedCluster::kEmojiSelector}) {
    glyphs.setOneGlyph(kind, true);
  }
  const TerminalCharset utf8Terminal{true, CodePage::kCp437}, glyphTerminal{true, CodePage::kCp437, glyphs},
      cp437Terminal{};
  struct Case {
    const char* name;
    std::string text;
    int eachCodePoint;
    int oneGlyph;
    int cp437Columns;
    DisputedCluster kind;  // of the text's one disputed cluster, if any
  };
  using D = DisputedCluster;
  const Case cases[] = {
      {"ASCII and controls", "a\x1b[1m\n", 6, 6, 6, D::kNone},
      {"CR LF", "\r\n", 2, 2, 2, D::kNone},
      {"wide", "\xe4\xb8\xad\xe6\x96\x87", 4, 4, 2, D::kNone},  // 中文: ? ?
      {"letter and mark", "q\xcc\x83", 1, 1, 1, D::kNone},           // q̃: q
      {"zero width space", "ab\xe2\x80\x8b" "cd", 4, 4, 4, D::kNone},
      {"word joiner, BOM, LRM, RLM", "a\xe2\x81\xa0\xef\xbb\xbf\xe2\x80\x8e\xe2\x80\x8f" "b", 2, 2, 2,
       D::kNone},
      {"bidi controls", "\xe2\x80\xaex\xe2\x80\xac\xe2\x81\xa7y\xe2\x81\xa9", 2, 2, 2, D::kNone},
      {"variation selector and a lone ZWJ", "\xe8\x91\x9b\xf3\xa0\x84\x80\xe2\x80\x8d", 2, 2, 1,
       D::kNone},
      {"soft hyphen", "\xc2\xad", 1, 1, 1, D::kNone},
      {"Hangul jamo", "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8", 2, 2, 1, D::kNone},
      {"Devanagari vowel sign", "\xe0\xa4\x95\xe0\xa4\xbf", 2, 1, 1, D::kSpacingMark},  // कि
      {"Devanagari virama", "\xe0\xa4\x95\xe0\xa5\x8d", 1, 1, 1, D::kNone},            // क्
      {"Thai SARA AM", "\xe0\xb8\x81\xe0\xb8\xb3", 2, 1, 1, D::kSpacingMark},          // กำ
      {"half-width voiced mark", "\xef\xbd\xb6\xef\xbe\x9e", 2, 1, 1, D::kSpacingMark},  // ｶﾞ: one ?
      {"emoji ZWJ sequence", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7",
       6, 2, 1, D::kEmojiZwj},  // one ?
      {"skin tone", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", 4, 2, 1, D::kEmojiModifier},
      {"skin tone alone", "\xf0\x9f\x8f\xbd", 2, 2, 1, D::kNone},
      {"heart with emoji selector", "\xe2\x9d\xa4\xef\xb8\x8f", 1, 2, 1, D::kEmojiSelector},
      {"wide emoji with emoji selector", "\xf0\x9f\x98\x80\xef\xb8\x8f", 2, 2, 1, D::kNone},
      {"keycap", "1\xef\xb8\x8f\xe2\x83\xa3", 1, 2, 1, D::kEmojiSelector},
      {"flag", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa", 2, 2, 1, D::kNone},
      {"half a flag", "\xf0\x9f\x87\xa9", 1, 1, 1, D::kNone},
      {"fallback of two", "\xc5\x93", 1, 1, 2, D::kNone},            // œ: oe
      {"Cyrillic", "\xd0\x9f\xd1\x80\xd0\xb8", 3, 3, 3, D::kNone},  // При: ???
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textColumns(utf8Terminal, c.text), c.eachCodePoint) << c.name;
    EXPECT_EQ(textColumns(glyphTerminal, c.text), c.oneGlyph) << c.name;
    EXPECT_EQ(textColumns(cp437Terminal, c.text), c.cp437Columns) << c.name;
    D kind = D::kNone;
    forEachCluster(c.text, [&](std::u32string_view cluster) {
      if (const D k = disputedKind(cluster); k != D::kNone) kind = k;
    });
    EXPECT_EQ(kind, c.kind) << c.name;
  }
}

// A terminal may draw one kind as a glyph and add up the others: each kind is its own.
TEST(Columns, EachKindIsCountedItsOwnWay) {
  ClusterCounting counting;
  counting.setOneGlyph(DisputedCluster::kEmojiZwj, true);
  const TerminalCharset terminal{true, CodePage::kCp437, counting};
  // A family, two columns; a thumb with a skin tone, four; Hindi, a column for each sign.
  EXPECT_EQ(textColumns(terminal, "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9"), 2);
  EXPECT_EQ(textColumns(terminal, "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"), 4);
  EXPECT_EQ(textColumns(terminal, "\xe0\xa4\x95\xe0\xa4\xbf"), 2);
  counting.setOneGlyph(DisputedCluster::kEmojiZwj, false);
  EXPECT_EQ(counting, ClusterCounting{});
}

}  // namespace
}  // namespace gag

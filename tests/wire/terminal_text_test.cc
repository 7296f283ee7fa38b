// What a code page's caller gets for what the page lacks: never a character that says the
// opposite, and of the rest the nearest the page has. Every page of the door is tried; utf8proc,
// not the door's own tables, says which marks change a meaning and which marks a letter holds.
#include "wire/terminal_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#ifdef GAG_HAVE_UTF8PROC
#include <utf8proc.h>
#endif

#include "wire/output_encoder.h"

namespace gag {
namespace {

std::vector<CodePage> everyPage() {
  std::vector<CodePage> pages;
  const std::string names = codePageNames();
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t comma = names.find(", ", at);
    pages.push_back(*parseCodePage(names.substr(at, comma == names.npos ? names.npos : comma - at)));
    at = comma == names.npos ? names.size() : comma + 2;
  }
  return pages;
}

// What a caller on `page` reads for UTF-8 `text`, each cluster put in NFC first as the reader
// does, read back as UTF-8.
std::string seenOn(CodePage page, const std::string& text) {
  std::string bytes;
  forEachCluster(text, [&](std::u32string_view cluster) {
    std::u32string nfc;
    appendNfc(cluster, nfc);
    encodeCluster(TerminalCharset{false, page}, nfc, bytes);
  });
  std::string seen;
  appendCodePageAsUtf8(page, bytes, seen);
  return seen;
}

// Clusters a mark gives another meaning, on every page: what the page shows, and where a page
// shows it otherwise. "Not" is written '!' before what is left, in the page's own signs where it
// has them; what cannot be said so is one '?'.
TEST(MeaningFallback, NoPageGetsTheBaseOfAClusterWhoseMarkChangesIt) {
  struct Case {
    const char* name;
    std::string text;
    std::string everywhere;
    std::map<std::string, std::string> except;  // by page name
  };
  const std::string minusLessOrEqual = "!\xe2\x89\xa4";  // !≤
  const Case cases[] = {
      {"not equal", "a \xe2\x89\xa0 b", "a != b", {}},
      {"not equal, decomposed", "=\xcc\xb8", "!=", {}},
      {"not less", "\xe2\x89\xae", "!<", {}},
      {"neither less nor equal", "\xe2\x89\xb0", "!<=",
       {{"cp437", minusLessOrEqual}, {"cp737", minusLessOrEqual}, {"cp865", minusLessOrEqual},
        {"koi8-r", minusLessOrEqual}, {"koi8-u", minusLessOrEqual}}},
      {"not identical", "\xe2\x89\xa2", "!==",
       {{"cp437", "!\xe2\x89\xa1"}, {"cp865", "!\xe2\x89\xa1"}}},
      {"arrow struck through", "\xe2\x86\x9a", "!<-", {}},
      {"not an element, which no page has", "\xe2\x88\x89", "?", {}},
      {"a letter struck through", "x\xcc\xb8", "!x", {}},
      {"an accented letter struck through", "e\xcc\x81\xcc\xb8", "!\xc3\xa9",
       {{"cp737", "!e"}, {"cp866", "!e"}, {"windows-1251", "!e"}, {"koi8-r", "!e"},
        {"koi8-u", "!e"}, {"iso-8859-5", "!e"}, {"iso-8859-7", "!e"}}},
      {"short stroke, no negation", "b\xcc\xb5", "?", {}},
      {"enclosing circle", "a\xe2\x83\x9d", "?", {}},
      {"prohibition sign", "P\xe2\x83\xa0", "?", {}},
      {"keycap", "1\xef\xb8\x8f\xe2\x83\xa3", "?", {}},
  };
  for (const CodePage page : everyPage()) {
    const std::string name(codePageName(page));
    for (const Case& c : cases) {
      const auto other = c.except.find(name);
      EXPECT_EQ(seenOn(page, c.text), other == c.except.end() ? c.everywhere : other->second)
          << c.name << " on " << name;
    }
  }
}

// The door's own way out, its encoder, on every page: "≠" never arrives as "=".
TEST(MeaningFallback, NotEqualNeverReachesACallerAsEqual) {
  for (const CodePage page : everyPage()) {
    OutputEncoder encoder(EncoderOptions{.utf8 = false, .codePage = page});
    encoder.append("a \xe2\x89\xa0 b, a \xe2\x89\xae b");
    std::string seen;
    appendCodePageAsUtf8(page, encoder.pending(), seen);
    EXPECT_EQ(seen, "a != b, a !< b") << codePageName(page);
  }
}

// The nearest of a letter with several marks: the page's letter keeping the most of them, the
// ones nearer the letter first; then the base letter.
TEST(NearestFallback, TheLetterKeepingTheMostMarks) {
  struct Case {
    const char* page;
    std::string text;
    std::string seen;
  };
  const Case cases[] = {
      {"cp437", "Ti\xe1\xba\xbfng Vi\xe1\xbb\x87t", "Ti\xc3\xaang Vi\xc3\xaat"},  // Tiếng Việt: ê
      {"windows-1252", "Ti\xe1\xba\xbfng Vi\xe1\xbb\x87t", "Ti\xc3\xaang Vi\xc3\xaat"},
      {"iso-8859-1", "\xe1\xba\xbf", "\xc3\xaa"},
      {"cp866", "\xe1\xba\xbf", "e"},             // no e with a mark at all
      {"cp437", "\xe1\xba\xad", "\xc3\xa2"},      // ậ: â, the dot below nowhere
      {"cp437", "\xe1\xbb\x9d", "\xc3\xb2"},      // ờ: ò, the horn nowhere
      {"cp437", "\xc7\x98", "\xc3\xbc"},          // ǘ: ü before ú
      {"cp437", "\xe1\xb9\x8f", "\xc3\xb6"},      // ṏ: ö, no õ
      {"windows-1252", "\xe1\xb9\x8f", "\xc3\xb5"},  // ṏ: õ before ö
      {"cp737", "\xce\x90", "\xcf\x8a"},          // ΐ: ϊ before ί
      {"iso-8859-7", "\xce\x90", "\xce\x90"},     // its own
      {"cp866", "\xd1\x90", "\xd0\xb5"},          // ѐ: е
      {"cp437", "\xc4\x85", "a"},                 // ą: a
      {"cp852", "\xc4\x85", "\xc4\x85"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(seenOn(*parseCodePage(c.page), c.text), c.seen) << c.text << " on " << c.page;
  }
}

#ifdef GAG_HAVE_UTF8PROC
std::string utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) appendUtf8(c, out);
  return out;
}

// utf8proc's canonical decomposition of one code point.
std::u32string decomposed(char32_t c) {
  utf8proc_int32_t out[32];
  const auto n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), out, 32,
                                         UTF8PROC_DECOMPOSE, nullptr);
  std::u32string text;
  for (utf8proc_ssize_t i = 0; i < n && i < 32; ++i) text += static_cast<char32_t>(out[i]);
  return text;
}

bool changesMeaning(char32_t c) {
  const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
  return p->combining_class == 1 || p->category == UTF8PROC_CATEGORY_ME;
}

// Every mark utf8proc calls an overlay or enclosing one, on a few bases, and every character
// whose decomposition holds one, on every page: never what is left without it.
TEST(MeaningFallback, EveryOverlayAndEnclosingMarkOnEveryPage) {
  std::vector<std::u32string> clusters;
  int marks = 0;
  for (char32_t c = 0x300; c < 0x20000; ++c) {
    if (changesMeaning(c)) {
      ++marks;
      for (const char32_t base : {U'=', U'a', U'<', U'0', U'\u00e9'}) clusters.push_back({base, c});
      continue;
    }
    const std::u32string d = decomposed(c);
    bool holds = false;
    for (const char32_t m : d) holds = holds || changesMeaning(m);
    if (holds) clusters.push_back({c});
  }
  ASSERT_GT(marks, 30);
  for (const CodePage page : everyPage()) {
    for (const std::u32string& cluster : clusters) {
      std::u32string rest;
      for (const char32_t c : cluster) {
        for (const char32_t m : decomposed(c)) {
          if (!changesMeaning(m)) rest += m;
        }
      }
      // What the page cannot show either way is '?' both times, which says nothing wrong.
      const std::string seen = seenOn(page, utf8(cluster));
      if (seen != "?") {
        EXPECT_NE(seen, seenOn(page, utf8(rest)))
            << utf8(cluster) << " on " << codePageName(page) << " as " << seen;
      }
      EXPECT_FALSE(seen.empty()) << utf8(cluster) << " on " << codePageName(page);
    }
  }
}

// Every letter with marks that a page lacks, on every page: a letter with marks it gets instead
// is its own base letter with only marks it had, never another letter or a mark it did not have.
TEST(NearestFallback, NeverAnotherLetterOrAMarkNotThere) {
  int tried = 0;
  for (const CodePage page : everyPage()) {
    for (char32_t c = 0xC0; c < 0x2000; ++c) {
      const std::u32string d = decomposed(c);
      if (d.size() < 2 || unicodeToCodePage(page, c)) continue;
      bool meaning = false;
      for (const char32_t m : d) meaning = meaning || changesMeaning(m);
      if (meaning) continue;
      std::string bytes;
      encodeCluster(TerminalCharset{false, page}, std::u32string(1, c), bytes);
      if (bytes.size() != 1) continue;  // a stand-in of several
      const char32_t got = codePageToUnicode(page, static_cast<unsigned char>(bytes[0]));
      const std::u32string g = decomposed(got);
      if (g.size() < 2) continue;  // the base letter, a stand-in ("O" for Ø) or '?'
      ++tried;
      ASSERT_EQ(g[0], d[0]) << utf8(std::u32string(1, c)) << " on " << codePageName(page);
      std::size_t next = 1;
      for (std::size_t i = 1; i < g.size(); ++i) {
        while (next < d.size() && d[next] != g[i]) ++next;
        ASSERT_LT(next++, d.size()) << utf8(std::u32string(1, c)) << " became "
                                    << utf8(std::u32string(1, got)) << " on " << codePageName(page);
      }
    }
  }
  EXPECT_GT(tried, 500);
}
#endif

const TerminalCharset kUtf8Caller{true, CodePage::kCp437, {}};
const TerminalCharset kCp437Caller{false, CodePage::kCp437, {}};

std::string encoded(const TerminalCharset& charset, std::string_view text) {
  std::string out;
  forEachCluster(text, [&](std::u32string_view cluster) { encodeCluster(charset, cluster, out); });
  return out;
}

// What a cluster is sent as: the page's own character, a short stand-in, or one '?'.
TEST(TerminalText, EachClusterAsTheCallersCharsetHasIt) {
  const TerminalCharset cp866{false, *parseCodePage("cp866"), {}};
  struct Case {
    const char* name;
    TerminalCharset charset;
    std::string text;
    std::string sent;
  };
  const std::vector<Case> cases = {
      {"UTF-8 as written", kUtf8Caller, "caf\xc3\xa9 \xe6\x97\xa5", "caf\xc3\xa9 \xe6\x97\xa5"},
      {"the page's own character", kCp437Caller, "caf\xc3\xa9", "caf\x82"},
      {"another page's own", cp866, "\xd0\x96", "\x86"},
      {"a stand-in for a curly quote", kCp437Caller, "\xe2\x80\x9chi\xe2\x80\x9d", "\"hi\""},
      {"one '?' for what has none", kCp437Caller, "\xe6\x97\xa5", "?"},
      {"one '?' for a whole cluster", kCp437Caller,
       "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb", "?"},
      {"ASCII is ASCII everywhere", cp866, "Hello, 1 + 1\n", "Hello, 1 + 1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(encoded(c.charset, c.text), c.sent) << c.name;
}

// A line is laid out by what it is sent as: a '?' takes one column where the character took two.
TEST(TerminalText, ColumnsAreThoseOfWhatIsSent) {
  const std::string text = "a\xe6\x97\xa5" "b";
  EXPECT_EQ(textColumns(kUtf8Caller, text), 4);
  EXPECT_EQ(textColumns(kCp437Caller, text), 3);
  EXPECT_EQ(textColumns(kCp437Caller, "caf\xc3\xa9\n"), 5) << "a control counts one";
}

}  // namespace
}  // namespace gag

#include "wire/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gag {
namespace {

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

#include "wire/log_text.h"

#include <gtest/gtest.h>

#include <string>

namespace gag {
namespace {

struct LogTextCase {
  const char* name;
  std::string text;
  // Counts characters, not bytes, and the three dots come on top: a limit of 2 keeps two full
  // blocks, six bytes, and then adds the dots.
  std::size_t maxChars;
  std::string expected;
};

// Some literals are split because a hex escape takes in every hex digit after it, so \x85 and a
// following b would be read as one number.
const LogTextCase kCases[] = {
    {"plain", "Joe Caller", 40, "Joe Caller"},
    {"C0 controls and DEL", "a\tb\rc\nd\x1b[2Je\x7f", 40, "a?b?c?d?[2Je?"},
    {"C1 controls as UTF-8: NEL and CSI", "a\xc2\x85" "b\xc2\x9b" "2J", 40, "a?b?2J"},
    {"line and paragraph separators", "a\xe2\x80\xa8" "b\xe2\x80\xa9" "c", 40, "a?b?c"},
    {"bidi overrides and isolates", "\xe2\x80\xae" "evil\xe2\x81\xa6x\xe2\x81\xa9\xd8\x9c", 40,
     "?evil?x??"},
    {"marks that turn text around", "a\xe2\x80\x8f" "b\xe2\x80\x8e", 40, "a?b?"},
    {"a double quote", "say \"hi\"", 40, "say 'hi'"},
    {"letters outside ASCII stay", "J\xc3\xbcrgen \xe2\x96\x88", 40, "J\xc3\xbcrgen \xe2\x96\x88"},
    {"a CP437 name is decoded", "J\x81rgen \xdb", 40, "J\xc3\xbcrgen \xe2\x96\x88"},
    {"CP437's 0x80 to 0x9F are letters, not C1", "\x80\x85\x9b", 40,
     "\xc3\x87\xc3\xa0\xc2\xa2"},
    {"a UTF-8 sequence cut short makes the text CP437", "ab\xc3", 40, "ab\xe2\x94\x9c"},
    {"cut after 40 characters, the 41st multi-byte", std::string(39, 'a') + "\xc3\xa9\xc3\xbc", 40,
     std::string(39, 'a') + "\xc3\xa9..."},
    {"cut between three-byte characters", "\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88", 2,
     "\xe2\x96\x88\xe2\x96\x88..."},
    {"exactly at the limit: no cut", std::string(40, 'x'), 40, std::string(40, 'x')},
};

TEST(LogFieldText, LeavesOneLineOfValidUtf8) {
  for (const LogTextCase& c : kCases) {
    const std::string got = logFieldText(c.text, c.maxChars);
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_TRUE(wellFormedUtf8(got)) << c.name;
  }
}

// The same rule for text shown whole on the sysop's terminal: its lines stay lines, its
// quotes stay quotes, nothing is cut, and a text already shown comes back as it is.
TEST(PlainText, ShowsControlsByTheLogLinesRuleAndKeepsLinesAndQuotes) {
  const struct {
    const char* name;
    std::string text, expected;
  } cases[] = {
      {"lines and quotes stay", "one \"two\"\nthree\n", "one \"two\"\nthree\n"},
      {"a CR that would forge a line", "name\rgagspinner: forged", "name?gagspinner: forged"},
      {"escapes and C1", "a\x1b]2;T\x07" "b\xc2\x9b" "2J", "a?]2;T?b?2J"},
      {"bidi and separators", "\xe2\x80\xae" "a\xe2\x80\xa8", "?a?"},
      {"a CP437 text", "J\x81rgen\x1b", "J\xc3\xbcrgen?"},
      {"long text is not cut", std::string(5000, 'x'), std::string(5000, 'x')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plainText(c.text), c.expected) << c.name;
    EXPECT_EQ(plainText(plainText(c.text)), plainText(c.text)) << c.name;
  }
}

}  // namespace
}  // namespace gag

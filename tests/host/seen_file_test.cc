/*
 * Checks the text format of the joke memory: formatSeenFile writes a version line and then one
 * line per caller, and parseSeenFile reads it back. The parser is strict, so one bad line condemns
 * the whole file and no entries are returned. Caller names are expected in the folded form that
 * seenCallerKey makes.
 */
#include "host/seen_file.h"

#include <gtest/gtest.h>

#include <string>

namespace gag {
namespace {

const std::string kVersion = "gagspinner seen 1\n";

// The joke numbers given must lie within count to survive a read back, which is why the entry with
// jokes 1 and 2 can use a count of 2.
SeenEntry entry(std::string caller, std::vector<int> jokes, int count = 37) {
  return SeenEntry{std::move(caller), SeenJokeFile{0x00c0ffee12345678u, 4096, -17, count},
                   1797972065, std::move(jokes)};
}

TEST(SeenFile, WhatIsWrittenReadsBackAsItWas) {
  const std::vector<SeenEntry> entries = {entry("jane caller", {3, 17, 2}),
                                          entry("a:b c", {37}, 37), entry("zed", {1, 2}, 2)};
  const std::string text = formatSeenFile(entries);
  // The 11 is the byte length of "jane caller". With the length written first, a name may hold
  // blanks and colons, as "a:b c" does, without confusing the fields after it.
  EXPECT_TRUE(text.starts_with(kVersion + "11:jane caller 00c0ffee12345678 4096 -17 37 "
                                          "1797972065 3,17,2\n"))
      << text;
  const SeenParse parse = parseSeenFile(text);
  EXPECT_EQ(parse.damage, "");
  EXPECT_EQ(parse.entries, entries);
  EXPECT_EQ(parseSeenFile(formatSeenFile({})).entries.size(), 0u);
  EXPECT_EQ(parseSeenFile("").damage, "") << "a file made by the lock's open is no damage";
}

TEST(SeenFile, AnythingUntrustworthyIsDamage) {
  // A valid line that some cases use whole or cut; the others spell out a similar line with one
  // thing wrong.
  const std::string good = "3:zed 00c0ffee12345678 4096 -17 37 1797972065 3,17\n";
  struct Case {
    const char* name;
    std::string text;
    std::string damage;
  };
  // The first text is given its length of 9 because it ends in zero bytes, which a plain C string
  // would lose. The number cases sit just outside a limit or rule: joke 38 with a count of 37, a
  // hash of 14 digits instead of 16, and 32768, one more than a signed 16-bit number holds.
  const Case cases[] = {
      {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0", 9), "not a joke memory file"},
      {"another version", "gagspinner seen 2\n" + good, "not a joke memory file"},
      {"no version line", good, "not a joke memory file"},
      {"truncated", kVersion + good.substr(0, 30), "cut short"},
      {"oversized", kVersion + std::string(kMaxSeenFileBytes, '\n'),
       "larger than 1048576 bytes"},
      {"name longer than said", kVersion + "4:zed 00c0ffee12345678 4096 -17 37 1 3\n",
       "line 2 is damaged"},
      {"name not a key", kVersion + "3:Zed 00c0ffee12345678 4096 -17 37 1 3\n",
       "line 2 is damaged"},
      {"name too long", kVersion + "65:" + std::string(65, 'a') + " 00c0ffee12345678 1 1 37 1 3\n",
       "line 2 is damaged"},
      {"short hash", kVersion + "3:zed c0ffee12345678 4096 -17 37 1 3\n", "line 2 is damaged"},
      {"joke past the count", kVersion + "3:zed 00c0ffee12345678 4096 -17 37 1 38\n",
       "line 2 is damaged"},
      {"joke twice", kVersion + "3:zed 00c0ffee12345678 4096 -17 37 1 3,3\n",
       "line 2 is damaged"},
      {"no joke", kVersion + "3:zed 00c0ffee12345678 4096 -17 37 1 \n", "line 2 is damaged"},
      {"trailing comma", kVersion + "3:zed 00c0ffee12345678 4096 -17 37 1 3,\n",
       "line 2 is damaged"},
      {"number with a plus", kVersion + "3:zed 00c0ffee12345678 +4096 -17 37 1 3\n",
       "line 2 is damaged"},
      {"number past 64 bits",
       kVersion + "3:zed 00c0ffee12345678 99999999999999999999 -17 37 1 3\n",
       "line 2 is damaged"},
      {"count past 16 bits", kVersion + "3:zed 00c0ffee12345678 4096 -17 32768 1 3\n",
       "line 2 is damaged"},
      {"caller twice", kVersion + good + good, "line 3 is damaged"},
      {"empty line", kVersion + good + "\n", "line 3 is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SeenParse parse = parseSeenFile(c.text);
    EXPECT_EQ(parse.damage, c.damage);
    EXPECT_TRUE(parse.entries.empty());
  }
  EXPECT_EQ(parseSeenFile(kVersion + good).damage, "");
}

TEST(SeenFile, TooManyCallersIsDamage) {
  std::vector<SeenEntry> entries;
  // The loop runs to the limit inclusive, so it makes one caller too many; taking one off again
  // below tests the largest size accepted.
  for (size_t i = 0; i <= kMaxSeenCallers; ++i) entries.push_back(entry("c" + std::to_string(i), {1}));
  EXPECT_EQ(parseSeenFile(formatSeenFile(entries)).damage, "more than 500 callers");
  entries.pop_back();
  EXPECT_EQ(parseSeenFile(formatSeenFile(entries)).entries.size(), kMaxSeenCallers);
}

TEST(SeenFile, CallerKeysFoldCaseAndKeepToOneLine) {
  EXPECT_EQ(seenCallerKey("  Jane CALLER\t"), "jane caller");
  // Escape and delete are control bytes and each becomes a question mark, so a name cannot break
  // the line or steer a terminal.
  EXPECT_EQ(seenCallerKey("J\x1b[2Jx\x7f"), "j?[2jx?");
  EXPECT_EQ(seenCallerKey("\x8eLF"), "\x8e" "lf") << "bytes past ASCII are kept";
  EXPECT_EQ(seenCallerKey(" \t "), "");
  // The input is 65 bytes. A cut at 64 would end in the blank, so trimming has to happen after the
  // cut as well, leaving 63.
  const std::string cut = seenCallerKey(std::string(63, 'a') + " b");
  EXPECT_EQ(cut, std::string(63, 'a')) << "no blank left at the cut";
  // Folding a key again must change nothing, since the parser refuses a name that is not in key
  // form, such as "Zed".
  EXPECT_EQ(seenCallerKey(cut), cut);
}

}  // namespace
}  // namespace gag

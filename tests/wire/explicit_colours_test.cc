#include "wire/explicit_colours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gag {
namespace {

std::string spell(const std::vector<std::string>& pieces) {
  ExplicitColours colours;
  std::string out;
  for (const std::string& piece : pieces) colours.append(piece, out);
  return out;
}

// Each sequence keeps the door's own parameters and gains the colours they mean: light grey
// 37, dark grey 90 and bright white 97 whatever bold does, black 40 for the default background.
TEST(ExplicitColours, SpellsOutWhatTheDoorsColoursMean) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string expected;
  };
  const Case cases[] = {
      {"the banner's clear is black, its text light grey on blue",
       {"\x0c\x1b[40m\x1b[0;1;44m  \x1b[0;44mZorbin"},
       "\x1b[37;40m\x0c\x1b[40;37;40m\x1b[0;1;44;97;44m  \x1b[0;44;37;44mZorbin"},
      {"the first line's fade: on the banner's blue, then black",
       {"\x1b[0;44m", "\x1b[1m\x1b[1;30mjoke", "\x1b[0mjoke", "\x1b[40m\x1b[0;1mjoke"},
       "\x1b[0;44;37;44m\x1b[1;97;44m\x1b[1;30;90;44mjoke\x1b[0;37;40mjoke"
       "\x1b[40;37;40m\x1b[0;1;97;40mjoke"},
      {"a frame: bright letters, the newest dark grey",
       {"\x1b[0m\x1b[1mS\x1b[30mT \x1b[0m"},
       "\x1b[0;37;40m\x1b[1;97;40mS\x1b[30;90;40mT \x1b[0;37;40m"},
      {"a black dash stays black: it blanks its cell",
       {"\x1b[0m\x1b[30m-\x1b[37m"}, "\x1b[0;37;40m\x1b[30;30;40m-\x1b[37;37;40m"},
      {"an empty list is a reset", {"\x1b[1m\x1b[m"}, "\x1b[1;97;40m\x1b[0;37;40m"},
      {"a sequence split across prints", {"\x1b", "[1", ";30m", "x"}, "\x1b[1;30;90;40mx"},
      {"a cursor-forward passes", {"\x1b[8C \x1b[3C"}, "\x1b[8C \x1b[3C"},
      {"a byte no sequence holds ends it, as it came", {"\x1b[1\xc3\xa9\n\x1b[1m"},
       "\x1b[1\xc3\xa9\n\x1b[1;97;40m"},
      {"no rendition of the door's passes as it came", {"\x1b[0;&;44m\x1b[1m"},
       "\x1b[0;&;44m\x1b[1m"},
      {"a joke's own colour is left as it is", {"\x1b[0m\x1b[31mred"},
       "\x1b[0;37;40m\x1b[31;40mred"},
  };
  for (const Case& c : cases) EXPECT_EQ(spell(c.pieces), c.expected) << c.name;
}

}  // namespace
}  // namespace gag

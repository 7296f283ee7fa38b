#include "jokefile/code_page_guess.h"

#include <gtest/gtest.h>

#include <string>

namespace gag::test {
namespace {

using jokes::CodePageGuess;

// "Привет, как дела? " in two of the pages a Russian file comes in.
const std::string kKoi8 = "\xf0\xd2\xc9\xd7\xc5\xd4, \xcb\xc1\xcb \xc4\xc5\xcc\xc1? ";
const std::string kCp866 = "\x8f\xe0\xa8\xa2\xa5\xe2, \xaa\xa0\xaa \xa4\xa5\xab\xa0? ";

// The page `bytes` of joke lines read best in, or "" for none.
std::string guessed(const std::string& bytes) {
  CodePageGuess guess;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      guess.ascii(byte);
    } else {
      guess.high(byte);
    }
  }
  const auto best = guess.best();
  return best ? best->page : "";
}

TEST(CodePageGuess, NamesThePageWhoseLettersTheBytesMake) {
  const struct {
    const char* name;
    std::string bytes;
    const char* page;
  } cases[] = {
      {"Koi8R", kKoi8 + kKoi8 + kKoi8, "koi8-r"},
      {"Cp866", kCp866 + kCp866 + kCp866, "cp866"},
      {"TooFewLettersToTell", kKoi8, ""},
      {"Cp437BoxesAndBlocks", std::string(40, '\xc4') + "\xb3 \xda\xbf \xdb\xdb\xb2\xb1", ""},
      {"Cp437Accents", "caf\x82 na\x8bve \x84hnlich r\x82sum\x82 " + std::string(5, 'x'), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(guessed(c.bytes), c.page) << c.name;
}

}  // namespace
}  // namespace gag::test

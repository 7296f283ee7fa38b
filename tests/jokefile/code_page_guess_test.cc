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

// "Καλημέρα, τι κάνεις σήμερα; Όλα καλά, ευχαριστώ πολύ. " in both Greek pages: ISO-8859-7's
// small letters are Windows-1251's, and CP737's are CP866's, so it takes the accents (cased
// in the wrong place in Cyrillic) and the letters themselves to tell them apart.
const std::string kIso88597 =
    "\xca\xe1\xeb\xe7\xec\xdd\xf1\xe1, \xf4\xe9 \xea\xdc\xed\xe5\xe9\xf2 \xf3\xde\xec\xe5\xf1\xe1; "
    "\xbc\xeb\xe1 \xea\xe1\xeb\xdc, \xe5\xf5\xf7\xe1\xf1\xe9\xf3\xf4\xfe \xf0\xef\xeb\xfd. ";
const std::string kCp737 =
    "\x89\x98\xa2\x9e\xa3\xe2\xa8\x98, \xab\xa0 \xa1\xe1\xa4\x9c\xa0\xaa \xa9\xe3\xa3\x9c\xa8\x98; "
    "\xee\xa2\x98 \xa1\x98\xa2\xe1, \x9c\xac\xae\x98\xa8\xa0\xa9\xab\xe9 \xa7\xa6\xa2\xe7. ";
// "Привет, как дела? Хорошо, спасибо. " in ISO-8859-5, whose letters KOI8-R reads as others.
const std::string kIso88595 =
    "\xbf\xe0\xd8\xd2\xd5\xe2, \xda\xd0\xda \xd4\xd5\xdb\xd0? \xc5\xde\xe0\xde\xe8\xde, "
    "\xe1\xdf\xd0\xe1\xd8\xd1\xde. ";
// Polish in ISO-8859-2: Windows-1250 reads its ą and ś as "±" and "¶", and its ź as Ľ.
const std::string kPolish =
    "Za\xbf\xf3\xb3\xe6 g\xea\xb6l\xb1 ja\xbc\xf1, b\xea" "d\xb1 \xb6piewa\xe6. ";
// Spanish in Windows-1252: ISO-8859-2 reads ñ as Polish ń, a word as plausible.
const std::string kSpanish = "Ma\xf1" "ana el ni\xf1o peque\xf1o canta. ";

TEST(CodePageGuess, NamesThePageWhoseLettersTheBytesMake) {
  const struct {
    const char* name;
    std::string bytes;
    const char* page;
  } cases[] = {
      {"Koi8R", kKoi8 + kKoi8 + kKoi8, "koi8-r"},
      {"Cp866", kCp866 + kCp866 + kCp866, "cp866"},
      {"Iso88597", kIso88597 + kIso88597, "iso-8859-7"},
      {"Cp737", kCp737 + kCp737, "cp737"},
      {"Iso88595", kIso88595 + kIso88595 + kIso88595, "iso-8859-5"},
      {"Iso88592", kPolish + kPolish + kPolish, "iso-8859-2"},
      {"TieNamesTheFirstListed", kSpanish + kSpanish + kSpanish + kSpanish + kSpanish + kSpanish +
                                     kSpanish, "windows-1252"},
      {"TooFewLettersToTell", kKoi8, ""},
      {"Cp437BoxesAndBlocks", std::string(40, '\xc4') + "\xb3 \xda\xbf \xdb\xdb\xb2\xb1", ""},
      {"Cp437Accents", "caf\x82 na\x8bve \x84hnlich r\x82sum\x82 " + std::string(5, 'x'), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(guessed(c.bytes), c.page) << c.name;
}

}  // namespace
}  // namespace gag::test

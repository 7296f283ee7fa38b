#include "jokefile/code_page_guess.h"

#include <iterator>
#include <string_view>

#include "wire/code_page.h"

namespace gag::jokes {
namespace {

// CP437 first, so that a page reading only as well as it is never named; then, within each
// family, the page a tie should name (Windows-1252 writes every letter ISO-8859-1 does).
constexpr const char* kHintPages[] = {
    "cp437",      "cp850",        "cp865",      "windows-1252", "iso-8859-1", "iso-8859-15",
    "cp852",      "windows-1250", "iso-8859-2", "cp866",        "koi8-r",     "koi8-u",
    "windows-1251", "iso-8859-5", "cp737",      "iso-8859-7"};
static_assert(std::size(kHintPages) == CodePageGuess::kPages);

enum Script : uint8_t { kNone, kLatin, kGreek, kCyrillic };

// The small letters beyond ASCII each language writes. A word's letters must all be one
// language's: Polish "będą" read in ISO-8859-2 as Windows-1250 is "będš", which no language
// writes.
constexpr std::u32string_view kLatinLanguages[] = {
    U"ąćęłńóśźż",         U"áčďéěíňóřšťúůýž", U"áäčďéíĺľňóôŕšťúýž", U"áéíóöőúüű",
    U"čćđšž",             U"ăâîşţșț",         U"äöüß",              U"àâæçéèêëîïôœùûüÿ",
    U"áéíñóúü",           U"áâãàçéêíóôõúü",   U"àèéìíîòóùú",        U"àçèéíïòóúü",
    U"åæøéóôè",           U"åäöé",            U"áðéíóúýþæö",        U"éëïöüè",
    U"çë",                U"çğıöşüâîû",       U"äöõüšž",            U"áéíóú"};
// Cyrillic letters all of them write, then each language's own (Russian, Ukrainian,
// Belarusian, Bulgarian, Serbian, Macedonian).
constexpr std::u32string_view kCyrillicCore = U"абвгдежзклмнопрстуфхцчш";
constexpr std::u32string_view kCyrillicLanguages[] = {U"ийщъыьэюяё", U"ийщьюяєіїґ",
                                                      U"йыьэюяёіў",  U"ийщъьюя",
                                                      U"иђјљњћџ",    U"иѓѕјљњќџ"};
constexpr std::u32string_view kVowels =
    U"aeiouyàáâãäåæèéêëìíîïòóôõöøùúûüýÿąęěůőűœăаеёиіїоуыэюяєαεηιουωάέήίόύώϊϋΐΰ";

// A letter as the guess weighs it.
struct Letter {
  char32_t lower = 0;  // 0: no letter
  uint32_t languages = ~0u;
  Script script = kNone;
  bool upper = false;
  bool vowel = false;
  bool afterVowel = false;  // a diaeresis on i or y: French, Dutch and Catalan put it after one
};

// `c` in lower case, for the scripts the pages hold; `upper` says whether it changed.
char32_t lowerOf(char32_t c, bool& upper) {
  char32_t l = c;
  if ((c >= 'A' && c <= 'Z') || (c >= 0xc0 && c <= 0xde && c != 0xd7)) {
    l = c + 0x20;
  } else if (c >= 0x100 && c <= 0x17f && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149) {
    if (c == 0x178) {
      l = 0xff;
    } else if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e)) {
      l = (c & 1) != 0 ? c + 1 : c;
    } else if (c != 0x17f) {
      l = (c & 1) == 0 ? c + 1 : c;
    }
  } else if (c >= 0x391 && c <= 0x3ab) {
    l = c + 0x20;
  } else if (c == 0x386) {
    l = 0x3ac;
  } else if (c >= 0x388 && c <= 0x38a) {
    l = c + 0x25;
  } else if (c == 0x38c) {
    l = 0x3cc;
  } else if (c == 0x38e || c == 0x38f) {
    l = c + 0x3f;
  } else if (c >= 0x410 && c <= 0x42f) {
    l = c + 0x20;
  } else if (c >= 0x400 && c <= 0x40f) {
    l = c + 0x50;
  } else if (c == 0x490) {
    l = 0x491;
  }
  upper = l != c;
  return l;
}

Script scriptOf(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return kLatin;
  if ((c >= 0xc0 && c <= 0x17f && c != 0xd7 && c != 0xf7)) return kLatin;
  if (c == 0x386 || (c >= 0x388 && c <= 0x3ce && c != 0x38b && c != 0x38d && c != 0x3a2)) {
    return kGreek;
  }
  if ((c >= 0x400 && c <= 0x45f) || c == 0x490 || c == 0x491) return kCyrillic;
  return kNone;
}

Letter letterFor(char32_t c) {
  Letter letter;
  letter.script = scriptOf(c);
  if (letter.script == kNone) return letter;
  letter.lower = lowerOf(c, letter.upper);
  const char32_t l = letter.lower;
  letter.vowel = kVowels.find(l) != std::u32string_view::npos;
  letter.afterVowel = l == 0xef || l == 0xff;
  if (letter.script == kLatin && l >= 0x80) {
    letter.languages = 0;
    for (std::size_t i = 0; i < std::size(kLatinLanguages); ++i) {
      if (kLatinLanguages[i].find(l) != std::u32string_view::npos) letter.languages |= 1u << i;
    }
  } else if (letter.script == kCyrillic && kCyrillicCore.find(l) == std::u32string_view::npos) {
    letter.languages = 0;
    for (std::size_t i = 0; i < std::size(kCyrillicLanguages); ++i) {
      if (kCyrillicLanguages[i].find(l) != std::u32string_view::npos) letter.languages |= 1u << i;
    }
  }
  return letter;
}

// What every page makes of each byte above 0x7F, and what ASCII is in all of them.
struct Tables {
  Letter high[CodePageGuess::kPages][128];
  Letter ascii[128];
};
const Tables& tables() {
  static const Tables t = [] {
    Tables made;
    for (std::size_t p = 0; p < CodePageGuess::kPages; ++p) {
      const CodePage page = *parseCodePage(kHintPages[p]);
      for (int b = 0; b < 128; ++b) {
        made.high[p][b] = letterFor(codePageToUnicode(page, static_cast<unsigned char>(0x80 + b)));
      }
    }
    for (char32_t c = 0; c < 128; ++c) made.ascii[c] = letterFor(c);
    return made;
  }();
  return t;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// How many letters from bytes above 0x7F `word` adds to its page's count: all of them when it
// reads as a word, none otherwise.
uint64_t lettersOf(const CodePageGuess::Word& word) {
  const bool cased = word.upperAfterFirst == 0 || word.lower == 0;
  const bool plausible =
      word.letters >= 2 && !word.odd && cased && word.vowel && word.languages != 0;
  return plausible ? word.high : 0;
}

// Adds `letter` (none: the word ends) to `word`; returns what an ended word counts.
uint64_t take(CodePageGuess::Word& word, const Letter& letter, bool fromHigh) {
  if (letter.script == kNone) {
    const uint64_t counted = word.high > 0 ? lettersOf(word) : 0;
    if (word.letters > 0) word = CodePageGuess::Word{};
    return counted;
  }
  if (word.script != kNone && word.script != letter.script) word.odd = true;
  word.script = letter.script;
  if (letter.upper) {
    if (word.letters > 0) ++word.upperAfterFirst;
  } else {
    ++word.lower;
  }
  if (letter.afterVowel && !(word.letters > 0 && kVowels.find(word.last) != std::u32string_view::npos)) {
    word.odd = true;
  }
  if (letter.vowel) {
    word.vowel = true;
    word.consonants = 0;
  } else if (++word.consonants > 5) {
    word.odd = true;  // no language strings six consonants together
  }
  word.languages &= letter.languages;
  word.repeated = letter.lower == word.last ? word.repeated + 1 : 1;
  if (word.repeated >= 3) word.odd = true;  // a rule of box pieces, not a word
  word.last = letter.lower;
  if (word.letters < UINT16_MAX) ++word.letters;
  if (fromHigh && word.high < UINT16_MAX) ++word.high;
  return 0;
}

}  // namespace

void CodePageGuess::ascii(char32_t c) {
  if (spoiled_) return;
  const Letter& letter = tables().ascii[c & 0x7f];
  for (std::size_t p = 0; p < kPages; ++p) letters_[p] += take(words_[p], letter, false);
}

void CodePageGuess::asciiRun(std::string_view run) {
  if (spoiled_ || run.empty()) return;
  // Only the letters at either end can belong to a word with letters above 0x7F: the first go
  // on with the word in hand, the last start the next one.
  std::size_t lead = 0;
  while (lead < run.size() && isAsciiLetter(run[lead])) ++lead;
  for (std::size_t i = 0; i < lead; ++i) ascii(static_cast<unsigned char>(run[i]));
  if (lead == run.size()) return;
  std::size_t trail = run.size();
  while (trail > lead && isAsciiLetter(run[trail - 1])) --trail;
  ascii(' ');
  for (std::size_t i = trail; i < run.size(); ++i) ascii(static_cast<unsigned char>(run[i]));
}

void CodePageGuess::high(unsigned char byte) {
  if (spoiled_) return;
  ++highBytes_;
  const Tables& t = tables();
  for (std::size_t p = 0; p < kPages; ++p) {
    letters_[p] += take(words_[p], t.high[p][byte & 0x7f], true);
  }
}

std::optional<CodePageGuess::Guess> CodePageGuess::best() const {
  if (spoiled_) return std::nullopt;
  // The word in hand at the end counts too.
  std::array<uint64_t, kPages> letters = letters_;
  for (std::size_t p = 0; p < kPages; ++p) {
    if (words_[p].high > 0) letters[p] += lettersOf(words_[p]);
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < kPages; ++i) {
    if (letters[i] > letters[best]) best = i;
  }
  // Pages that read within a hundredth as well read the same text, but for a letter or two
  // (Spanish ñ in Windows-1252 is Polish ń in ISO-8859-2): the one listed first is named.
  for (std::size_t i = 1; i < best; ++i) {
    if (letters[i] * 100 >= letters[best] * 99) {
      best = i;
      break;
    }
  }
  const uint64_t most = letters[best], cp437 = letters[0];
  // CP437 is named when it reads within a twentieth as well: the hint would put right fewer
  // letters than that. Most of the bytes must be letters in the page named (art is not).
  if (best == 0 || most < 20 || most < cp437 + 3 || cp437 * 20 >= most * 19 ||
      most * 3 < highBytes_) {
    return std::nullopt;
  }
  return Guess{kHintPages[best], most, highBytes_};
}

}  // namespace gag::jokes

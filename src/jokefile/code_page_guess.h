// Which code page a joke file read as CP437 is really in. Each page the door
// reads is tried on the same bytes, and the one whose reading makes the most
// letters in plausible words wins: words of one script, cased as words are
// (lower, Capitalised or UPPER), with a vowel, whose letters one language
// writes together. A text in the wrong page reads as box pieces and symbols
// in CP437, as a case muddle (KOI8 as Windows-1251) or as letters no language
// writes side by side (Polish ą read as Czech š) in the others. check names
// the --joke-charset to give when another page clearly reads better than CP437.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace gag::jokes {

class CodePageGuess {
 public:
  /// The page the bytes seen read best in, and the letters they make there.
  struct Guess {
    const char* page;    ///< As --joke-charset takes it: "cp866", "koi8-r", ...
    uint64_t letters;    ///< Letters from bytes above 0x7F, in plausible words, in that page.
    uint64_t highBytes;  ///< All bytes above 0x7F seen.
  };

  /// An ASCII character of a joke line.
  void ascii(char32_t c);
  /// A run of printable ASCII characters of a joke line, as ascii() would take them one by one.
  void asciiRun(std::string_view run);
  /// A byte above 0x7F of a joke line.
  void high(unsigned char byte);
  /// The line ends, and any word with it.
  void lineEnd() { ascii(' '); }
  /// Something no code page gives (a character CP437 lacks, in a UTF-8 file): no page is
  /// guessed from here on.
  void spoil() { spoiled_ = true; }

  /// The page that reads clearly better than CP437 (its letters are more than a twentieth more);
  /// empty when CP437 reads as well, or there are too few letters to tell.
  std::optional<Guess> best() const;

  /// Bytes above 0x7F seen.
  uint64_t highBytes() const { return highBytes_; }

  /// CP437 and every page the door reads.
  static constexpr std::size_t kPages = 16;

  /// The word in hand in one page's reading, as the guess keeps it.
  struct Word {
    char32_t last = 0;      // its last letter, lower-cased
    uint32_t languages = ~0u;  // the languages that write all its letters
    uint16_t letters = 0;
    uint16_t high = 0;      // of them, from bytes above 0x7F
    uint16_t upperAfterFirst = 0;
    uint16_t lower = 0;
    uint8_t script = 0;
    uint8_t repeated = 0;   // the last letter, so many times in a row
    uint8_t consonants = 0;  // in a row at its end
    bool vowel = false;
    bool odd = false;  // a mix of scripts, a letter where none stands, too many consonants
  };

 private:
  void letterOrNot(std::size_t page, char32_t c, bool fromHigh);

  bool spoiled_ = false;
  uint64_t highBytes_ = 0;
  std::array<uint64_t, kPages> letters_{};
  std::array<Word, kPages> words_{};
};

}  // namespace gag::jokes

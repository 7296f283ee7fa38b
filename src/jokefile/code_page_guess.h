// Which code page a joke file read as CP437 is really in: a text in the wrong
// page reads as letters in the right one, mostly small letters after letters
// of their own script, where CP437 shows box pieces and symbols. check names
// the --joke-charset to give when one page clearly reads best.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace gag::jokes {

class CodePageGuess {
 public:
  /// The page the bytes seen read best in, and the letters they make there.
  struct Guess {
    const char* page;      ///< As --joke-charset takes it: "cp866", "koi8-r", ...
    uint64_t letters;      ///< Small letters after a letter of their script, in that page.
    uint64_t highBytes;    ///< All bytes above 0x7F seen.
  };

  /// An ASCII character of a joke line: the next high byte follows it.
  void ascii(char32_t c) {
    lastAscii_ = c;
    asciiSinceHigh_ = true;
  }
  /// A byte above 0x7F of a joke line.
  void high(unsigned char byte);
  /// The page that reads clearly best, not CP437; empty when CP437 reads as well or there are
  /// too few letters to tell.
  std::optional<Guess> best() const;

  /// The pages weighed: CP437 and the five most often mistaken for it.
  static constexpr std::size_t kPages = 6;

 private:
  uint64_t highBytes_ = 0;
  std::array<uint64_t, kPages> letters_{};  // in each page
  std::array<char32_t, kPages> last_{};     // the last character in each page
  char32_t lastAscii_ = ' ';
  bool asciiSinceHigh_ = false;  // whether lastAscii_ came after the last high byte
};

}  // namespace gag::jokes

#include "jokefile/code_page_guess.h"

#include <iterator>

#include "wire/code_page.h"

namespace gag::jokes {
namespace {

// The code pages a file read as CP437 may really be in, and the letters each has: a text in the
// wrong page reads as letters in the right one, mostly lower case, where CP437 shows box pieces
// and symbols.
constexpr const char* kHintPages[] = {"cp437", "cp866", "koi8-r", "windows-1251", "iso-8859-1",
                                      "iso-8859-2"};

enum class Script { kNone, kLatin, kGreek, kCyrillic };

// Whether `c` is a small letter of the scripts the pages hold.
bool isLower(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 0xdf && c <= 0xff && c != 0xf7) ||
         (c >= 0x100 && c <= 0x17f && (c & 1) != 0) || (c >= 0x3ac && c <= 0x3ce) ||
         (c >= 0x430 && c <= 0x45f);
}

// The script of a letter; kNone for anything that is no letter.
Script scriptOf(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return Script::kLatin;
  if (c >= 0xc0 && c <= 0x24f && c != 0xd7 && c != 0xf7) return Script::kLatin;
  if (c >= 0x386 && c <= 0x3ce) return Script::kGreek;
  if (c >= 0x400 && c <= 0x45f) return Script::kCyrillic;
  return Script::kNone;
}

}  // namespace

static_assert(std::size(kHintPages) == CodePageGuess::kPages);

void CodePageGuess::high(unsigned char byte) {
  ++highBytes_;
  for (std::size_t i = 0; i < kPages; ++i) {
    const char32_t u = codePageToUnicode(*parseCodePage(kHintPages[i]), byte);
    const char32_t before = asciiSinceHigh_ ? lastAscii_ : last_[i];
    // A small letter after a letter of its own script is a word (text is mostly small letters,
    // which tells KOI8-R from Windows-1251); one repeated is more likely a rule of box pieces.
    const Script script = scriptOf(u);
    if (script != Script::kNone && script == scriptOf(before) && u != before && isLower(u)) {
      ++letters_[i];
    }
    last_[i] = u;
  }
  asciiSinceHigh_ = false;
}

std::optional<CodePageGuess::Guess> CodePageGuess::best() const {
  std::size_t best = 0;
  for (std::size_t i = 1; i < kPages; ++i) {
    if (letters_[i] > letters_[best]) best = i;
  }
  const uint64_t letters = letters_[best], cp437 = letters_[0];
  if (best == 0 || letters < 20 || letters < 2 * cp437 + 10 || letters * 3 < highBytes_) {
    return std::nullopt;
  }
  return Guess{kHintPages[best], letters, highBytes_};
}

}  // namespace gag::jokes

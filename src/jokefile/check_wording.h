// What `gagspinner-jokes check` says: every finding's text, worded from the
// counts FileChecker keeps, so the checker itself only counts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jokefile/line_pieces.h"
#include "jokefile/shown_text.h"

namespace gag::jokes {

/// The door reads a file in pieces of 76 characters (a 77-byte buffer with its NUL) and shows
/// each piece on a row of its own.
inline constexpr uint64_t kPieceWidth = 76;
/// JOKE_COUNT is a 16-bit number, and the door's own count (JOKE_COUNT 0) stops there too.
inline constexpr uint64_t kMostJokes = 32767;

/// What a shown line holds that the caller will not see as its text suggests: how many of each
/// kind, the 1-based column of the first, and what that first one was.
struct LineTally {
  uint64_t tabs = 0, firstTab = 0;
  uint64_t controls = 0, firstControl = 0;
  unsigned char controlByte = 0;
  uint64_t nuls = 0, firstNul = 0;
  uint64_t loneCrs = 0, firstLoneCr = 0;
  uint64_t telnetBytes = 0, firstTelnetByte = 0;
  bool telnetFromUtf8 = false;  ///< The first 0xFF was a no-break space of a UTF-8 file.
  uint64_t malformed = 0, firstMalformed = 0;
  unsigned char malformedByte = 0;
  uint64_t utf8Looks = 0, firstUtf8Look = 0;
  char32_t utf8LookChar = 0;
};

/// The warnings about one shown line of `chars` columns cut into `pieces` (ended), in the order
/// check prints them; `forcedCp437` when --joke-charset cp437 made the file CP437.
std::vector<std::string> lineWarnings(uint64_t chars, const LinePieces& pieces,
                                      const LineTally& tally, bool forcedCp437);
/// The warning for a UTF-8 file whose characters are all CP437's and, as CP437 bytes, read as
/// text in `page`: a file in `page` read as CP437 somewhere on its way.
std::string mojibakeHint(std::string_view page, uint64_t letters, uint64_t characters);
/// The note import gives for a file it read as CP437 whose bytes read as text in `page`.
std::string importCodePageNote(std::string_view file, std::string_view page, uint64_t letters,
                               uint64_t highBytes);

/// The note about the heading, lines `first` to `last` (1-based).
std::string headingNote(uint64_t first, uint64_t last);

/// The warning about joke `number`, which takes `rows` rows (`visible`: something on them), or
/// empty when it shows well on a 24-row screen.
std::string jokeWarning(uint64_t number, uint64_t rows, bool visible);

/// The warning about a file that begins with a UTF-8 byte-order mark.
std::string byteOrderMarkWarning();
/// The warning about the `bytes` bytes after a ^Z.
std::string afterEndWarning(uint64_t bytes);
/// The warning about a file with no separator; `percentLines` lines of just "%" (a fortune file).
std::string noJokeWarning(uint64_t percentLines);
/// The warning about a file of more lines of just "%" than separators: a fortune file, most
/// likely, in which a line happens to start with '_'.
std::string fortuneLikeWarning(uint64_t percentLines, uint64_t jokes);
/// The warning about `jokes` jokes, more than kMostJokes.
std::string tooManyJokesWarning(uint64_t jokes);

/// The summary line: the jokes, the JOKE_COUNT to give, how the file reads, the warnings.
std::string summaryLine(uint64_t jokes, JokeCharset charset, uint64_t warnings);

/// How many of the jokes' characters beyond ASCII each kind of caller sees as written; empty
/// when there are none.
std::string sharesLine(uint64_t beyondAscii, uint64_t cp437Exact, uint64_t utf8Exact);

/// The warning for a file read as CP437 whose bytes above 0x7F read as text in `page`.
std::string codePageHint(std::string_view page, uint64_t letters, uint64_t highBytes,
                         bool forcedCp437);
/// The warning for a UTF-8 file whose characters are all CP437's and, as CP437 bytes, read as
/// text in `page`: a file in `page` read as CP437 somewhere on its way.
std::string mojibakeHint(std::string_view page, uint64_t letters, uint64_t characters);
/// The note import gives for a file it read as CP437 whose bytes read as text in `page`.
std::string importCodePageNote(std::string_view file, std::string_view page, uint64_t letters,
                               uint64_t highBytes);

}  // namespace gag::jokes

// How the door turns a joke file's bytes into the CP437 characters it shows,
// one character at a time with what each stood for: the rules and tables are
// wire/joke_charset.h's, the door's own, so the checker and the importer count
// what the door counts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/joke_charset.h"

namespace gag::jokes {

using gag::JokeCharset;

/// One character as the door shows it.
struct ShownChar {
  char32_t codePoint = 0;   ///< What the file holds: the Unicode character (for CP437 bytes too).
  unsigned char cp437 = 0;  ///< The byte the door shows for it.
  bool exact = true;        ///< False when cp437 stands in for a character CP437 lacks.
  bool malformed = false;   ///< A byte of a UTF-8 file that is not UTF-8, shown as CP437.
  bool dropped = false;     ///< A mark the door leaves out (combining accent, zero-width).
  bool unknown = false;     ///< With exact false: the '?' the door sends for a whole cluster.
  bool continuation = false;  ///< The second column of a wide character laid out: no text.
  std::uint32_t tail = 0;     ///< Laid out: 1 + the index of the rest of its cluster; 0: none.
  char32_t source = 0;  ///< In a code page's bytes: what the file held, for the cluster's first.
};

/// Decodes a joke file byte by byte, as the door's reader does.
class ShownTextDecoder {
 public:
  explicit ShownTextDecoder(JokeCharset charset);

  /// Takes the next byte; returns how many characters it completed (0 to 4) into out.
  int push(unsigned char byte, ShownChar out[4]);
  /// With nothing held back in a file read as UTF-8: decodes the character at `p` (`size` bytes
  /// there) into `out` and returns its length; 0, taking nothing, when only push can tell.
  std::size_t decodeWhole(const unsigned char* p, std::size_t size, ShownChar& out) const;
  /// At the end of the file: what bytes held back become; returns the count in out.
  int finish(ShownChar out[4]);

  /// True when no byte is held back, so an ASCII byte stands for itself at once.
  bool idle() const { return pendingCount_ == 0; }
  /// The charset the file is read as; kAuto while only ASCII has been seen.
  JokeCharset charset() const { return charset_; }
  /// True when a UTF-8 byte-order mark began the file (it is never shown).
  bool sawByteOrderMark() const { return bom_; }

 private:
  int drain(bool last, ShownChar out[4]);
  ShownChar asCp437(unsigned char byte) const;
  /// A byte of a file read in a code page: CP437's own, or the character another page has.
  ShownChar inCodePage(unsigned char byte) const;

  JokeCharset charset_;
  bool atStart_ = true;
  bool bom_ = false;
  unsigned char pending_[4] = {};
  int pendingCount_ = 0;
};

/// The Unicode character CP437 byte `byte` shows (below 0x80 the byte itself).
char32_t cp437CodePoint(unsigned char byte);

/// The door's CP437 character for `codePoint`, as ShownChar (codePoint, cp437, exact, dropped).
ShownChar shownFor(char32_t codePoint);

}  // namespace gag::jokes

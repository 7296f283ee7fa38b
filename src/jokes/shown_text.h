// How the door turns a joke file's bytes into the CP437 characters it shows:
// a UTF-8 file is decoded (its byte-order mark dropped, characters CP437 has
// no glyph for replaced), any other file is CP437 already. The checker and the
// importer both see a file through this, so they count what the door counts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gag::jokes {

/// How a joke file's bytes are read: kAuto decides from its first non-ASCII bytes.
enum class JokeCharset { kAuto, kCp437, kUtf8 };

/// One character as the door shows it.
struct ShownChar {
  char32_t codePoint = 0;   ///< What the file holds: the Unicode character (for CP437 bytes too).
  unsigned char cp437 = 0;  ///< The byte the door shows for it.
  bool exact = true;        ///< False when cp437 stands in for a character CP437 lacks.
  bool malformed = false;   ///< Bytes of a UTF-8 file that are not UTF-8.
};

/// Decodes a joke file byte by byte, as the door's reader does.
class ShownTextDecoder {
 public:
  explicit ShownTextDecoder(JokeCharset charset);

  /// Takes the next byte; returns how many characters it completed (0 to 4) into out.
  int push(unsigned char byte, ShownChar out[4]);
  /// At the end of the file: what a sequence cut short becomes; returns the count in out.
  int finish(ShownChar out[4]);

  /// True once the file's charset is known (always, unless kAuto saw only ASCII so far).
  bool decided() const { return charset_ != JokeCharset::kAuto; }
  /// The charset the file is read as; kAuto while only ASCII has been seen.
  JokeCharset charset() const { return charset_; }
  /// True when no multi-byte sequence is half read, so an ASCII byte stands for itself.
  bool idle() const { return pendingNeed_ == 0; }
  /// True when a UTF-8 byte-order mark began the file (it is never shown).
  bool sawByteOrderMark() const { return bom_; }

 private:
  int flushAsCp437(ShownChar out[4]);
  int completeSequence(ShownChar out[4]);

  JokeCharset charset_;
  bool atStart_ = true;
  bool bom_ = false;
  unsigned char pending_[4] = {};
  int pendingCount_ = 0;
  int pendingNeed_ = 0;
};

/// The CP437 byte that shows `codePoint`, or -1 when CP437 has no glyph for it.
int exactCp437(char32_t codePoint);

/// The CP437 byte the door shows for `codePoint`: its glyph, the nearest plain one, or '?'.
unsigned char nearestCp437(char32_t codePoint);

/// The Unicode character CP437 byte `byte` shows (below 0x80 the byte itself).
char32_t cp437CodePoint(unsigned char byte);

}  // namespace gag::jokes

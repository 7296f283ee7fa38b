// The character set of a joke file. The door works in CP437 throughout; a file
// written in UTF-8 is turned into CP437 as it is read, one CP437 character for
// each character of the file, so pieces, centring and separators stay as they
// are for CP437 files. Pure functions of bytes: the door's text reader and the
// joke-file tool share them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gag {

/// How a joke file's bytes are read; kAuto decides from the file's first non-ASCII bytes.
enum class JokeCharset : std::uint8_t { kAuto, kCp437, kUtf8 };

/// "auto", "cp437" or "utf-8" ("utf8" too), any case; nullopt for any other name.
std::optional<JokeCharset> parseJokeCharset(std::string_view name);

/// The name parseJokeCharset reads back: "auto", "cp437" or "utf-8".
std::string_view jokeCharsetName(JokeCharset charset);

/// How well a CP437 byte stands for a Unicode character.
enum class Cp437Fit : std::uint8_t {
  kExact,    ///< CP437 has this very character.
  kNearest,  ///< A plain look-alike: é for e with another accent, ' for a curly quote.
  kUnknown,  ///< Nothing close: written as '?'.
  kDropped,  ///< A mark that only modifies or joins characters: written as nothing.
};

/// The CP437 byte written for one Unicode character and how close it is.
struct Cp437Glyph {
  unsigned char byte;  ///< Meaningless when fit is kDropped.
  Cp437Fit fit;
};

/// The CP437 character for Unicode `codePoint`; below 0x80 the byte itself, exact.
Cp437Glyph unicodeToCp437(char32_t codePoint);

/// One UTF-8 sequence read from the front of some bytes.
struct Utf8Char {
  enum class Status : std::uint8_t {
    kChar,       ///< A well-formed sequence of `length` bytes giving `codePoint`.
    kMalformed,  ///< The first byte starts no well-formed sequence; length is 1.
    kCutShort,   ///< The bytes end inside what would be a well-formed sequence.
  };
  Status status;
  std::uint8_t length;
  char32_t codePoint;
};

/// Reads the sequence at the front of `bytes` (not empty); overlong forms and surrogates are
/// malformed.
Utf8Char readUtf8(std::string_view bytes);

/// ^Z: where a DOS program reading a text file takes it to end.
inline constexpr char kDosEndOfFile = 0x1A;

/// The three bytes of a UTF-8 byte-order mark.
inline constexpr std::string_view kUtf8Bom = "\xef\xbb\xbf";

/// The charset kAuto picks for a file that starts with `bytes`; kAuto while they cannot tell.
/// A BOM or a first non-ASCII byte that starts a well-formed multi-byte sequence means UTF-8,
/// any other non-ASCII byte CP437; with `complete`, bytes that cannot tell mean CP437.
JokeCharset detectJokeCharset(std::string_view bytes, bool complete);

/// Turns the bytes of a joke file, given in order in chunks of any size, into CP437.
/// A BOM at the very start is dropped in every charset. In a UTF-8 file a byte that forms no
/// well-formed sequence is taken as the CP437 character it is. Bytes below 0x80 pass unchanged.
class JokeDecoder {
 public:
  /// A decoder for a file read as `charset`.
  explicit JokeDecoder(JokeCharset charset = JokeCharset::kAuto) : charset_(charset) {}

  /// A decoder that goes on in the middle of a file read so far as `charset`: no BOM looked for.
  static JokeDecoder resumedAs(JokeCharset charset) {
    JokeDecoder decoder(charset);
    decoder.atStart_ = false;
    return decoder;
  }

  /// What one call to decode took and gave.
  struct Step {
    std::size_t consumed;  ///< Bytes of the input used up.
    std::size_t written;   ///< CP437 bytes written, never more than consumed plus those held.
  };

  /// Decodes `size` bytes at `in` into `out`, which may be `in` itself: it never writes past
  /// what it has read. Unless `last`, up to 3 bytes at the end that cannot be decided yet (a
  /// character or BOM cut short) stay unconsumed, to be given again in front of the next bytes.
  Step decode(const char* in, std::size_t size, char* out, bool last);

  /// Appends the CP437 form of `bytes` to `out`, keeping a cut-short tail for the next call.
  void decode(std::string_view bytes, std::string& out);
  /// Appends whatever a cut-short tail held, as the end of the file; call once after the last.
  void finish(std::string& out);

  /// The charset the bytes so far are read as; kAuto while only ASCII has come.
  JokeCharset charset() const { return charset_; }
  /// Whether a BOM was dropped from the start.
  bool droppedBom() const { return droppedBom_; }
  /// UTF-8 characters written other than exactly (nearest, '?' or nothing).
  std::uint64_t inexactCount() const { return inexact_; }
  /// Bytes of a UTF-8 file that formed no character and were taken as CP437.
  std::uint64_t malformedCount() const { return malformed_; }

 private:
  JokeCharset charset_;
  bool atStart_ = true;
  bool droppedBom_ = false;
  std::uint64_t inexact_ = 0;
  std::uint64_t malformed_ = 0;
  std::string carry_;  // the tail the string form of decode left over
};

}  // namespace gag

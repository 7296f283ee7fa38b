// The character set of a joke file: UTF-8, or one of the 8-bit code pages (CP437, the other DOS
// pages, KOI8, Windows and ISO pages). The door reads the file's bytes as they are and decodes
// only the pieces it shows (joke_piece.h); this is what decides how a file is read. Pure
// functions of bytes: the door's text reader and the joke-file tool share them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wire/code_page.h"
#include "wire/unicode_text.h"

namespace gag {

/// How a joke file's bytes are read: decided by its first non-ASCII bytes (kAuto), as UTF-8, or
/// as one code page.
class JokeCharset {
 public:
  enum class Kind : std::uint8_t { kAuto, kUtf8, kCodePage };

  /// kAuto.
  constexpr JokeCharset() = default;
  /// The charset that reads a file as `page`.
  static constexpr JokeCharset of(CodePage page) { return {Kind::kCodePage, page}; }
  static const JokeCharset kAuto, kUtf8, kCp437;

  constexpr Kind kind() const { return kind_; }
  /// The code page it reads with; nullopt for kAuto and kUtf8.
  constexpr std::optional<CodePage> codePage() const {
    return kind_ == Kind::kCodePage ? std::optional<CodePage>(page_) : std::nullopt;
  }
  constexpr bool operator==(const JokeCharset&) const = default;

 private:
  constexpr JokeCharset(Kind kind, CodePage page) : kind_(kind), page_(page) {}
  Kind kind_ = Kind::kAuto;
  CodePage page_ = CodePage::kCp437;  // only with kCodePage
};

inline constexpr JokeCharset JokeCharset::kAuto{};
inline constexpr JokeCharset JokeCharset::kUtf8{Kind::kUtf8, CodePage::kCp437};
inline constexpr JokeCharset JokeCharset::kCp437 = JokeCharset::of(CodePage::kCp437);

/// The charset that reads a file as `page`.
constexpr JokeCharset jokeCharsetOf(CodePage page) { return JokeCharset::of(page); }

/// The code page `charset` reads with; nullopt for kAuto and kUtf8.
constexpr std::optional<CodePage> codePageOf(JokeCharset charset) { return charset.codePage(); }

/// "auto", "utf-8" ("utf8" too) or any code page name parseCodePage knows, any case; nullopt
/// for any other name.
std::optional<JokeCharset> parseJokeCharset(std::string_view name);

/// The name parseJokeCharset reads back: "auto", "utf-8", "cp437", "koi8-r", ...
std::string_view jokeCharsetName(JokeCharset charset);

/// How well a CP437 byte stands for a Unicode character.
enum class Cp437Fit : std::uint8_t {
  kExact,    ///< CP437 has this very character.
  kNearest,  ///< Its base letter, or a one-character fallback: e for ě, ' for a curly quote.
  kUnknown,  ///< Nothing as short: written as '?'.
  kDropped,  ///< A mark that only modifies or joins characters: written as nothing.
};

/// The CP437 byte written for one Unicode character and how close it is.
struct Cp437Glyph {
  unsigned char byte;  ///< Meaningless when fit is kDropped.
  Cp437Fit fit;
};

/// The one CP437 character for Unicode `codePoint`; below 0x80 the byte itself, exact.
Cp437Glyph unicodeToCp437(char32_t codePoint);

/// ^Z: where a DOS program reading a text file takes it to end.
inline constexpr char kDosEndOfFile = 0x1A;

/// The three bytes of a UTF-8 byte-order mark.
inline constexpr std::string_view kUtf8Bom = "\xef\xbb\xbf";

/// The charset kAuto picks for a file that starts with `bytes`; kAuto while they cannot tell.
/// A BOM or a first non-ASCII byte that starts a well-formed multi-byte sequence means UTF-8,
/// any other non-ASCII byte CP437; with `complete`, bytes that cannot tell mean CP437.
JokeCharset detectJokeCharset(std::string_view bytes, bool complete);

/// Follows the bytes of a joke file, given in order in chunks of any size, and passes them on
/// unchanged, less a BOM at the very start; decides kAuto at the first non-ASCII byte, and keeps
/// a UTF-8 character cut short at a chunk's end for the next chunk, so no chunk ends inside one.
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
    std::size_t written;   ///< Bytes written, never more than consumed.
  };

  /// Passes `size` bytes at `in` to `out`, which may be `in` itself. Unless `last`, up to 3 bytes
  /// at the end that cannot be decided yet (a character or BOM cut short) stay unconsumed, to be
  /// given again in front of the next bytes.
  Step decode(const char* in, std::size_t size, char* out, bool last);

  /// The charset the bytes so far are read as; kAuto while only ASCII has come.
  JokeCharset charset() const { return charset_; }
  /// Whether a BOM was dropped from the start.
  bool droppedBom() const { return droppedBom_; }

 private:
  JokeCharset charset_;
  bool atStart_ = true;
  bool droppedBom_ = false;
};

}  // namespace gag

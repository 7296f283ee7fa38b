// Unicode as the door needs it: UTF-8 in and out, grapheme clusters, NFC, and the columns a
// terminal gives a cluster. Pure functions over tables made at build time (unicode_tables.h),
// so the answers are the same on every platform and in every locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gag {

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

/// Appends the UTF-8 form of `codePoint` (at most U+10FFFF, no surrogate) to `out`.
void appendUtf8(char32_t codePoint, std::string& out);

/// The grapheme-cluster break property (UAX #29).
enum class GraphemeBreak : std::uint8_t {
  kOther, kCr, kLf, kControl, kExtend, kZwj, kRegionalIndicator, kPrepend, kSpacingMark,
  kL, kV, kT, kLv, kLvt,
};

/// What the door asks of one code point.
struct CharInfo {
  std::uint8_t combiningClass;  ///< Canonical combining class; 0 for a starter.
  GraphemeBreak grapheme;
  bool pictographic;  ///< Extended_Pictographic: emoji and their kin.
  std::uint8_t width;  ///< Columns alone on a terminal, as wcwidth: 0 (marks, format), 1, 2 (wide).
  bool nfcMaybe;       ///< NFC may change it (alone or after what comes before).
  /// An overlay or enclosing mark (U+0338, U+20DD), or a character holding one (U+2260 "≠"):
  /// what it stands on, alone, means something else.
  bool changesMeaning;
  bool emojiModifier;  ///< A skin tone (U+1F3FB to U+1F3FF).
  bool negates;        ///< A mark that says "not" what it stands on (U+0338).
};

/// The properties of `codePoint`.
CharInfo charInfo(char32_t codePoint);

/// Finds grapheme-cluster boundaries in code points fed in order.
class ClusterBreaks {
 public:
  /// Whether a new cluster starts at `next`; true for the first code point fed.
  bool before(char32_t next);

 private:
  bool started_ = false;
  GraphemeBreak last_ = GraphemeBreak::kOther;
  bool oddRegional_ = false;  // an odd number of regional indicators in a row ends here
  std::uint8_t emoji_ = 0;    // 1: a pictograph with marks after it; 2: and then a ZWJ
};

/// Appends the NFC form of `cluster`, one whole grapheme cluster, to `out`.
void appendNfc(std::u32string_view cluster, std::u32string& out);

/// The clusters UTF-8 terminals give different columns. Each terminal either adds up the columns
/// of the cluster's code points, as wcwidth gives each (xterm, konsole, foot, tmux, xterm.js,
/// libvterm), or draws the cluster as one glyph (kitty, mlterm, xterm.js's grapheme mode). A
/// flag is two columns either way.
enum class DisputedCluster : std::uint8_t {
  kNone,           ///< Every terminal agrees.
  kSpacingMark,    ///< A letter with a sign of its own column: Devanagari vowel signs, U+0E33, ﾞ.
  kEmojiZwj,       ///< Emoji joined into one by ZWJ: a family, a profession.
  kEmojiModifier,  ///< An emoji with a skin tone.
  kEmojiSelector,  ///< A narrow character asked for in its emoji form (U+FE0F): a heart, a keycap.
};

/// How one UTF-8 terminal counts each kind of disputed cluster; by default as wcwidth does.
class ClusterCounting {
 public:
  /// Whether the terminal draws a cluster of `kind` as one glyph.
  bool oneGlyph(DisputedCluster kind) const { return (oneGlyph_ >> static_cast<int>(kind) & 1) != 0; }
  /// Says whether the terminal draws a cluster of `kind` as one glyph.
  void setOneGlyph(DisputedCluster kind, bool yes) {
    const auto bit = static_cast<std::uint8_t>(1u << static_cast<int>(kind));
    oneGlyph_ = static_cast<std::uint8_t>(yes ? oneGlyph_ | bit : oneGlyph_ & ~bit);
  }
  bool operator==(const ClusterCounting&) const = default;

 private:
  std::uint8_t oneGlyph_ = 0;
};

/// The kind of `cluster` (one grapheme cluster, in NFC) where terminals give it different
/// columns; kNone where they all give it the same.
DisputedCluster disputedKind(std::u32string_view cluster);

/// The columns a UTF-8 terminal that counts as `counting` says gives `cluster` (in NFC): its code
/// points' columns added up (0 for marks, format characters and ZWJ whether or not they are
/// sent, 1 for each control, as its byte always took, 2 for a wide character), or one glyph's (2
/// for an emoji, else its widest code point's) for the kinds the terminal draws as one.
int clusterWidth(std::u32string_view cluster, ClusterCounting counting = {});

/// Appends the full canonical decomposition of `codePoint` (itself when it has none).
void appendDecomposition(char32_t codePoint, std::u32string& out);

/// The first code point of `codePoint`'s canonical decomposition: the base letter of an
/// accented one (U+01A1 gives 'o'); the code point itself when it has none.
char32_t canonicalBase(char32_t codePoint);

/// Calls `each` with each short stand-in for `codePoint`, best first, until it returns true
/// ("oe" for U+0153, "..." for U+2026, "·" for U+22C5); whether one did.
bool forEachFallback(char32_t codePoint, bool (*each)(std::u32string_view, void*), void* context);

/// Short stand-ins for `codePoint`, best first, each at most four code points.
template <class Each>
bool forEachFallback(char32_t codePoint, Each&& each) {
  return forEachFallback(
      codePoint,
      [](std::u32string_view text, void* context) { return (*static_cast<Each*>(context))(text); },
      &each);
}

/// Whether `codePoint` opens or closes a bidirectional embedding, override or isolate, which
/// would reorder text after it on a terminal that lays out bidirectional text.
inline bool isBidiControl(char32_t codePoint) {
  return (codePoint >= 0x202A && codePoint <= 0x202E) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069);
}

}  // namespace gag

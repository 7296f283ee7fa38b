// What the door knows of each Unicode code point, as tools/unicode-tables writes it at build
// time from Debian's unicode-data and glibc's transliteration tables. Only unicode_text.cc reads
// these; everything else asks it.
//
// Nothing here holds a pointer (texts are offsets into one array), so that every table is
// read-only data the loader need not patch: shared between all running doors, and read from disk
// only when a run looks at it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gag::unicode {

/// Code points first to last, all with the same properties, packed as the k*Shift/k*Mask below.
struct CharRange {
  char32_t first;
  char32_t last;
  std::uint32_t props;
};

inline constexpr std::uint32_t kCombiningClassMask = 0xFF;  ///< canonical combining class
inline constexpr int kGraphemeShift = 8;                    ///< GraphemeBreak, 4 bits
inline constexpr std::uint32_t kPictographicBit = 1u << 12;  ///< Extended_Pictographic
inline constexpr int kWidthShift = 13;                       ///< columns on a terminal, 2 bits
inline constexpr std::uint32_t kNfcMaybeBit = 1u << 15;      ///< NFC_Quick_Check is not Yes
/// An overlay or enclosing mark, or a character whose decomposition holds one.
inline constexpr std::uint32_t kChangesMeaningBit = 1u << 16;
inline constexpr std::uint32_t kEmojiModifierBit = 1u << 17;  ///< Emoji_Modifier: a skin tone
/// A mark that negates what it stands on, as U+0338 does ("≠" is "!=").
inline constexpr std::uint32_t kNegatesBit = 1u << 18;

/// The full canonical decomposition of a code point: `length` code points of
/// kDecompositionData from `at`. Hangul syllables are decomposed by rule, not here.
struct Decomposition {
  char32_t codePoint;
  std::uint16_t at;
  std::uint8_t length;
};

/// The primary composite of `first` followed by `second`, sorted by the pair.
struct Composition {
  char32_t first;
  char32_t second;
  char32_t composite;
};

/// Short stand-ins for a code point, best first, kFallbackSeparator between them, UTF-8: "oe" for
/// U+0153, "..." for U+2026, "\u00B7" for U+22C5. The text starts at kFallbackText[at] and ends
/// at the next NUL.
struct Fallback {
  char32_t codePoint;
  std::uint32_t at;
};

inline constexpr char kFallbackSeparator = '\x1f';

/// The properties of U+0000 to U+007F, as kCharRanges has them: a run of plain text looks
/// nothing up in the big tables, so their pages stay on disk.
extern const std::uint32_t kAsciiProps[128];
extern const CharRange kCharRanges[];
extern const std::size_t kCharRangeCount;
extern const char32_t kDecompositionData[];
extern const Decomposition kDecompositions[];
extern const std::size_t kDecompositionCount;
extern const Composition kCompositions[];
extern const std::size_t kCompositionCount;
extern const Fallback kFallbacks[];
extern const std::size_t kFallbackCount;
extern const char kFallbackText[];

}  // namespace gag::unicode

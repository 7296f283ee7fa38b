#include "wire/unicode_text.h"

#include <algorithm>

#include "wire/unicode_tables.h"

namespace gag {
namespace {

using Status = Utf8Char::Status;
using G = GraphemeBreak;

// Hangul syllables are composed and decomposed by arithmetic (Unicode 3.12), not by table.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
// kTCount includes the case of no trailing consonant, so offset 0 from kTBase means none. kNCount
// is 588 and kSCount 11172, which ends the syllables at U+D7A3.
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28, kNCount = kVCount * kTCount,
                   kSCount = kLCount * kNCount;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

std::uint32_t propsOf(char32_t c) {
  if (c < 0x80) return unicode::kAsciiProps[c];
  const unicode::CharRange* begin = unicode::kCharRanges;
  const unicode::CharRange* end = begin + unicode::kCharRangeCount;
  const auto* found = std::upper_bound(
      begin, end, c, [](char32_t wanted, const unicode::CharRange& r) { return wanted < r.first; });
  return found == begin ? 0 : (found - 1)->props;
}

// Null when the table has no entry; callers deal with Hangul syllables first.
const unicode::Decomposition* decompositionOf(char32_t c) {
  const auto* begin = unicode::kDecompositions;
  const auto* end = begin + unicode::kDecompositionCount;
  const auto* found = std::lower_bound(
      begin, end, c,
      [](const unicode::Decomposition& d, char32_t wanted) { return d.codePoint < wanted; });
  return found != end && found->codePoint == c ? found : nullptr;
}

// Returns 0 when the pair does not compose.
char32_t composite(char32_t first, char32_t second) {
  if (first >= kLBase && first < kLBase + kLCount && second >= kVBase &&
      second < kVBase + kVCount) {
    // U+1112 and U+1161 give (18 * 21 + 0) * 28 = 10584, which is U+D558.
    return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
  }
  // Only a syllable still without a trailing consonant, at a multiple of 28, can take one: U+D558
  // and U+11AB give U+D55C.
  if (first >= kSBase && first < kSBase + kSCount && (first - kSBase) % kTCount == 0 &&
      second > kTBase && second < kTBase + kTCount) {
    return first + (second - kTBase);
  }
  const auto* begin = unicode::kCompositions;
  const auto* end = begin + unicode::kCompositionCount;
  const auto* found = std::lower_bound(
      begin, end, std::pair{first, second}, [](const unicode::Composition& c, const auto& want) {
        return c.first != want.first ? c.first < want.first : c.second < want.second;
      });
  return found != end && found->first == first && found->second == second ? found->composite : 0;
}

void appendDecomposed(char32_t c, std::u32string& out) {
  if (c >= kSBase && c < kSBase + kSCount) {
    const char32_t index = c - kSBase;
    out += kLBase + index / kNCount;
    // Evaluated left to right: U+D55C has index 10588, so 18 leads, remainder 4 gives vowel 0 and
    // trailing 4.
    out += kVBase + index % kNCount / kTCount;
    if (index % kTCount != 0) out += kTBase + index % kTCount;
    return;
  }
  if (const auto* d = decompositionOf(c)) {
    out.append(unicode::kDecompositionData + d->at, d->length);
    return;
  }
  out += c;
}

}  // namespace

Utf8Char readUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  const unsigned char lead = p[0];
  if (lead < 0x80) return {Status::kChar, 1, lead};
  std::uint8_t length;
  char32_t value;
  // The second byte's range is narrower after some leads: that is what rules out overlong
  // forms, surrogates and code points above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Status::kMalformed, 1, lead};
  }
  for (std::size_t i = 1; i < length; ++i) {
    // All bytes so far fit, so the length is how many there are: E2 96 alone gives 2.
    if (i >= size) return {Status::kCutShort, static_cast<std::uint8_t>(i), 0};
    const unsigned char byte = p[i];
    const bool fits = i == 1 ? byte >= low && byte <= high : isContinuation(byte);
    // Only the lead is given up, so the next read starts at the byte that did not fit and a good
    // character there is kept.
    if (!fits) return {Status::kMalformed, 1, lead};
    // E2 96 88 goes 0x2, 0x96, 0x2588.
    value = value << 6 | (byte & 0x3F);
  }
  return {Status::kChar, length, value};
}

void appendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

CharInfo charInfo(char32_t c) {
  const std::uint32_t p = propsOf(c);
  return {static_cast<std::uint8_t>(p & unicode::kCombiningClassMask),
          static_cast<G>(p >> unicode::kGraphemeShift & 0xF), (p & unicode::kPictographicBit) != 0,
          static_cast<std::uint8_t>(p >> unicode::kWidthShift & 3),
          (p & unicode::kNfcMaybeBit) != 0, (p & unicode::kChangesMeaningBit) != 0,
          (p & unicode::kEmojiModifierBit) != 0, (p & unicode::kNegatesBit) != 0};
}

// State is updated before any rule returns, so feed each code point exactly once. The rules run in
// order and the first match decides.
bool ClusterBreaks::before(char32_t next) {
  const CharInfo info = charInfo(next);
  const G now = info.grapheme;
  const G last = last_;
  const bool first = !started_;
  started_ = true;
  last_ = now;
  // Where an emoji ZWJ sequence stands after this code point.
  const std::uint8_t emoji = emoji_;
  if (info.pictographic) {
    emoji_ = 1;
  } else if (emoji_ >= 1 && now == G::kExtend) {
    emoji_ = 1;
  } else if (emoji_ == 1 && now == G::kZwj) {
    emoji_ = 2;
  } else {
    emoji_ = 0;
  }
  // Indicators pair off from the left: of four in a row, the second and fourth join, and the third
  // starts a new cluster.
  const bool regionalPair = oddRegional_ && now == G::kRegionalIndicator;
  oddRegional_ = now == G::kRegionalIndicator && !regionalPair;
  if (first) return true;
  if (last == G::kCr && now == G::kLf) return false;  // GB3
  if (last == G::kCr || last == G::kLf || last == G::kControl) return true;  // GB4
  if (now == G::kCr || now == G::kLf || now == G::kControl) return true;     // GB5
  if (last == G::kL && (now == G::kL || now == G::kV || now == G::kLv || now == G::kLvt)) {
    return false;  // GB6
  }
  if ((last == G::kLv || last == G::kV) && (now == G::kV || now == G::kT)) return false;  // GB7
  if ((last == G::kLvt || last == G::kT) && now == G::kT) return false;                  // GB8
  if (now == G::kExtend || now == G::kZwj || now == G::kSpacingMark) return false;  // GB9, 9a
  if (last == G::kPrepend) return false;                                           // GB9b
  // `emoji` is the state before `next`, so 2 means a ZWJ just followed a pictograph: U+1F469, ZWJ,
  // U+1F4BB stay together.
  if (emoji == 2 && info.pictographic) return false;                               // GB11
  if (regionalPair) return false;                                                  // GB12, 13
  return true;
}

void appendNfc(std::u32string_view cluster, std::u32string& out) {
  bool plain = true;
  for (const char32_t c : cluster) {
    if (c < 0x300) continue;
    const CharInfo info = charInfo(c);
    // Any mark forces the slow path, since marks that are each fine alone may still stand in the
    // wrong order.
    if (info.nfcMaybe || info.combiningClass != 0) plain = false;
  }
  if (plain) {
    out.append(cluster);
    return;
  }
  std::u32string d;
  for (const char32_t c : cluster) appendDecomposed(c, d);
  // Marks in canonical order: a stable sort of each run of non-starters by combining class.
  for (std::size_t i = 1; i < d.size(); ++i) {
    for (std::size_t j = i; j > 0; --j) {
      const auto here = charInfo(d[j]).combiningClass, before = charInfo(d[j - 1]).combiningClass;
      // A starter is never moved or passed, and equal classes keep their order. U+0301 (230)
      // before U+0323 (220) is swapped.
      if (here == 0 || before <= here) break;
      std::swap(d[j], d[j - 1]);
    }
  }
  // Canonical composition: each character joins the last starter when it stands right after
  // it, or when every mark between them has a lower combining class.
  std::size_t starter = std::u32string::npos;
  int lastClass = 0;
  for (const char32_t c : d) {
    const int cls = charInfo(c).combiningClass;
    // `starter` indexes `out` but begins unset, so text already there is never joined to this
    // cluster.
    if (starter != std::u32string::npos) {
      const bool adjacent = out.size() - 1 == starter;
      // After sorting, comparing with the last kept mark is enough; an equal class blocks the
      // join. Starters join only when adjacent, as Hangul jamo do.
      if (adjacent || (lastClass != 0 && lastClass < cls)) {
        if (const char32_t joined = composite(out[starter], c); joined != 0) {
          out[starter] = joined;
          continue;
        }
      }
    }
    // The index `c` is about to take, so this must come before the append.
    if (cls == 0) starter = out.size();
    out += c;
    lastClass = cls;
  }
}

namespace {

// A cluster's columns both ways terminals count them, and what makes them differ.
struct ClusterColumns {
  int eachCodePoint = 0;
  int oneGlyph = 0;
  DisputedCluster kind = DisputedCluster::kNone;
};

ClusterColumns measure(std::u32string_view cluster) {
  ClusterColumns m;
  if (cluster.empty()) return m;
  const CharInfo first = charInfo(cluster[0]);
  int widest = 0, pictographs = 0;
  bool joined = false, modifier = false, selector = false, keycap = false, spacing = false;
  for (std::size_t i = 0; i < cluster.size(); ++i) {
    const char32_t c = cluster[i];
    const CharInfo info = i == 0 ? first : charInfo(c);
    m.eachCodePoint += info.width;
    widest = std::max<int>(widest, info.width);
    pictographs += info.pictographic ? 1 : 0;
    joined = joined || c == 0x200D;
    selector = selector || c == 0xFE0F;
    keycap = keycap || c == 0x20E3;
    if (i == 0) continue;
    modifier = modifier || info.emojiModifier;
    // A sign after its letter that takes a column of its own; half a flag is no sign.
    spacing = spacing || (info.width > 0 && !info.pictographic && !info.emojiModifier &&
                          info.grapheme != G::kRegionalIndicator);
  }
  const bool control =
      first.grapheme == G::kControl || first.grapheme == G::kCr || first.grapheme == G::kLf;
  if (control) {
    m.oneGlyph = m.eachCodePoint;  // CR LF, or one control, which may be a zero-width format one
    return m;
  }
  if (joined && pictographs >= 2) {
    m.kind = DisputedCluster::kEmojiZwj;
  } else if (modifier && first.pictographic) {
    m.kind = DisputedCluster::kEmojiModifier;
  } else if (selector && (first.pictographic || keycap)) {
    m.kind = DisputedCluster::kEmojiSelector;
  } else if (spacing) {
    m.kind = DisputedCluster::kSpacingMark;
  }
  m.oneGlyph = m.kind == DisputedCluster::kNone || m.kind == DisputedCluster::kSpacingMark
                   ? (m.kind == DisputedCluster::kNone ? m.eachCodePoint : widest)
                   : 2;
  if (m.oneGlyph == m.eachCodePoint) m.kind = DisputedCluster::kNone;
  return m;
}

}  // namespace

DisputedCluster disputedKind(std::u32string_view cluster) { return measure(cluster).kind; }

int clusterWidth(std::u32string_view cluster, ClusterCounting counting) {
  if (cluster.size() == 1) return charInfo(cluster[0]).width;
  const ClusterColumns m = measure(cluster);
  return m.kind != DisputedCluster::kNone && counting.oneGlyph(m.kind) ? m.oneGlyph
                                                                         : m.eachCodePoint;
}

void appendDecomposition(char32_t codePoint, std::u32string& out) {
  appendDecomposed(codePoint, out);
}

// Table entries are fully decomposed, so one lookup reaches the base: U+1EA5 gives 'a'. A Hangul
// syllable gives its leading consonant.
char32_t canonicalBase(char32_t c) {
  if (c >= kSBase && c < kSBase + kSCount) return kLBase + (c - kSBase) / kNCount;
  const auto* d = decompositionOf(c);
  return d != nullptr ? unicode::kDecompositionData[d->at] : c;
}

bool forEachFallback(char32_t c, bool (*each)(std::u32string_view, void*), void* context) {
  const auto* begin = unicode::kFallbacks;
  const auto* end = begin + unicode::kFallbackCount;
  const auto* found = std::lower_bound(
      begin, end, c, [](const unicode::Fallback& f, char32_t wanted) { return f.codePoint < wanted; });
  if (found == end || found->codePoint != c) return false;
  std::string_view all(&unicode::kFallbackText[found->at]);
  while (!all.empty()) {
    const std::size_t cut = all.find(unicode::kFallbackSeparator);
    std::string_view one = all.substr(0, cut);
    all = cut == all.npos ? std::string_view() : all.substr(cut + 1);
    std::u32string text;
    while (!one.empty()) {
      const Utf8Char u = readUtf8(one);
      text += u.codePoint;
      one.remove_prefix(u.length);
    }
    if (each(text, context)) return true;
  }
  return false;
}

}  // namespace gag

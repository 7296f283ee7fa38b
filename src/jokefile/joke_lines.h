// Turning a line of someone else's text into lines the door shows as written:
// overstrikes and control bytes resolved, tabs expanded, long lines wrapped at
// word boundaries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jokefile/shown_text.h"
#include "wire/code_page.h"

namespace gag::jokes {

/// A line of text, one column per character, without its line end.
using TextLine = std::vector<ShownChar>;

/// `raw` (characters as read, marks included) as the door sends it to a caller of `page`: each
/// grapheme cluster in NFC, encoded as the door encodes it, one element a byte. The first byte
/// of a cluster the page cannot show as written has exact false (and unknown when it is the one
/// '?'); C0 and C1 controls stay as they are; clusters that give no byte add one to `dropped`.
TextLine inCodePage(const TextLine& raw, CodePage page, uint64_t& dropped);

/// `raw` (characters as read) laid out for a UTF-8 caller, one element a column: each grapheme
/// cluster as written is its first character, with the rest appended to `tails` (tail set), then
/// a continuation element for each further column it takes; a cluster of no columns joins the
/// one before it.
/// Controls stay as they are.
TextLine inColumns(const TextLine& raw, std::vector<std::u32string>& tails);

/// `raw` as a terminal would leave it: "X BS Y" keeps Y (or X when Y is '_': an underline),
/// tabs become blanks to the next multiple of 8, escape sequences go whole, other control
/// characters and C1 controls go, any space (no-break, en, thin...) becomes a blank, trailing blanks are dropped.
TextLine cleanLine(const TextLine& raw);

/// `line` in lines of at most `most` (2 or more) characters, broken after the last blank that fits
/// (a word longer than `most` is cut); continuation lines keep the line's indent when it is less
/// than half of `most`. A line that would start with '_' (a separator) gets a blank first.
std::vector<TextLine> wrapLine(const TextLine& line, int most);

/// True when `line` is empty or only blanks.
bool isBlank(const TextLine& line);

}  // namespace gag::jokes

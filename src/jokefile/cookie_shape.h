// How import lays a whole cookie out in rows the door centres one by one,
// keeping the shape its author gave it: art, indented verse and aligned
// columns as a block whose rows all start in one column; prose paragraphs
// re-wrapped as a whole when a line is too long, with no word left alone on a
// row; "-- Author" lines as lines.
#pragma once

#include <vector>

#include "jokefile/joke_lines.h"

namespace gag::jokes {

/// A cookie laid out for the door.
struct ShapedCookie {
  std::vector<TextLine> rows;  ///< Each of at most `most` characters.
  bool tooWide = false;        ///< It holds a block wider than `most`: no rows, it cannot show.
};

/// `cookie` (lines as cleanLine leaves them) as rows of at most `most` (2 or more) characters:
/// - runs of preformatted paragraphs (a line after the first indented more than the least
///   indented one, an inner run of blanks that is no sentence's end, or a line mostly of
///   symbols) become one block: the common indent goes, and every row is padded with blanks to
///   the block's width, so that centring each row moves them all alike (wider than `most`, the
///   cookie is tooWide: wrapped, a drawing would fall apart);
/// - prose paragraphs whose lines all fit stay as written; otherwise each run of lines the
///   author filled (a line that could not have taken the next word) is re-wrapped as a whole,
///   and a last row of one word takes a word from the row before;
/// - the attribution at the end (from a line starting "--" to the cookie's end) stays as its
///   line, or as a block when it spans several (wrapped line by line when it is too wide);
/// - blank lines stay; no row starts with '_' (a separator to the door).
ShapedCookie shapeCookie(const std::vector<TextLine>& cookie, int most);

}  // namespace gag::jokes

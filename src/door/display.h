// What the caller sees before the closing animation: the banner, the block,
// and each joke line centred and faded in from dark grey to bright white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "door/door_state.h"
#include "door/host_services.h"

namespace gag {

/// The banner across row 1: a form feed, colours, and 80 printable characters.
inline constexpr char kBanner[] =
    "\x0c\x1b[40m\x1b[0;1;44m  \x1b[0;44mZorbin (TM)  Gag-spinner V1.0"
    "                          Version Rel. 07/02/96  ";

/// The block drawn at column 1 of row 2: code page 437's full block.
inline constexpr char kBlock[] = "\xdb";

/// The three fade steps of a joke line, dark grey, light grey, bright white.
inline constexpr const char* kFadeSteps[3] = {
    "\x1b[1m\x1b[1;30m%s",
    "\x1b[0m%s",
    "\x1b[40m\x1b[0;1m%s",
};

/// The widest layout: a screen of 80 columns or more is drawn as one of 80.
inline constexpr int16_t kLayoutColumns = 80;

/// Ends the last joke piece shown when the rest of the joke has no room above the animation:
/// an ellipsis, which a caller whose character set lacks it gets as "...".
inline constexpr char kCutMark[] = "\xe2\x80\xa6";

/// The width the door lays its screen out for: the caller's columns, at most kLayoutColumns.
int16_t layoutWidth(HostServices& host);

/// The banner cut to its first `width` printable columns, every escape sequence kept.
std::string bannerFor(int16_t width);

/// Bytes a joke piece may hold, its NUL included, on a layout `width` wide: 76 characters, or
/// the width less 4 when that is fewer.
int16_t pieceBufferSize(int16_t width);

/// The rows a joke may take on a screen: all of 2 to `last` when it fits there, else 2 to `cut`,
/// whose piece ends in kCutMark; the animation has the row under `last`.
struct JokeRows {
  int16_t last;  ///< The row just above the animation, on the screen's last row.
  int16_t cut;   ///< One row higher when the screen has room, so a blank row stays between.
};

/// The joke's rows on a screen of `screenRows`.
JokeRows jokeRowsFor(int16_t screenRows);

/// `piece` with kCutMark at its end, whole characters taken off its text where piece and mark
/// would not both fit in the columns of a piece of a layout `width` wide.
std::string markedPiece(HostServices& host, const char* piece, int16_t width);

/// Puts the cursor back on the block, column 1 of row 2.
void parkCursor(HostServices& host);

/// Clears the screen, draws the banner on row 1 and the block on row 2.
void drawHeader(HostServices& host);

/// The first column of a line centred on a layout `width` wide: half the width less half the
/// line's length, plus 1 (40 minus half its length, plus 1, on 80 columns).
int16_t lineStartColumn(const char* line, int16_t width = kLayoutColumns);

/// The first column of a centred line that takes `columns` columns on the caller's screen.
int16_t columnForWidth(std::size_t columns, int16_t width = kLayoutColumns);

/// Draws `line` centred on `row` in its three fade steps, pausing lineDelay after each; a row
/// below the caller's screen is skipped, and on its last row the line goes without its line end.
void showJokeLine(HostServices& host, const DoorState& run, const char* line, int16_t row);

}  // namespace gag

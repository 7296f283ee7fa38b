// What the caller sees before the closing animation: the banner, the block,
// and each joke line centred and faded in from dark grey to bright white.
#pragma once

#include <cstddef>
#include <cstdint>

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

/// Puts the cursor back on the block, column 1 of row 2.
void parkCursor(HostServices& host);

/// Clears the screen, draws the banner on row 1 and the block on row 2.
void drawHeader(HostServices& host);

/// The first column of a centred line: 40 minus half its length, plus 1.
int16_t lineStartColumn(const char* line);

/// The first column of a centred line that takes `columns` columns on the caller's screen.
int16_t columnForWidth(std::size_t columns);

/// Draws `line` centred on `row` in its three fade steps, pausing lineDelay after each; a row
/// below the caller's screen is skipped, and on its last row the line goes without its line end.
void showJokeLine(HostServices& host, const DoorState& run, const char* line, int16_t row);

}  // namespace gag

// The size of the caller's screen, from whichever side knows it best: the
// caller's own telnet client (its window size), the terminal or pty the door
// writes to, the board's drop file (its page length), the caller's terminal
// answering where its cursor ends up, or else a size that scrolls nobody.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "door/host_services.h"
#include "launch/screen_source.h"

namespace gag {

/// A screen's size; 0 in either field means "not known".
struct ScreenExtent {
  int rows = 0;
  int columns = 0;
  bool operator==(const ScreenExtent&) const = default;
};

/// What each side said; a side that said nothing leaves its fields 0.
struct ScreenReports {
  ScreenExtent telnet;        ///< The client's NAWS report.
  ScreenExtent terminal;      ///< The size of the terminal, pty or console written to.
  int dropFileRows = 0;       ///< The drop file's page length.
  ScreenExtent cursorReport;  ///< Where the caller's cursor stopped when sent far down-right.
};

/// The size the door lays its screen out for, and where each half of it came from.
struct CallerScreen {
  int16_t rows = kDefaultScreenRows;
  int16_t columns = kDefaultScreenColumns;
  ScreenSource rowsFrom = ScreenSource::kFallback;
  ScreenSource columnsFrom = ScreenSource::kFallback;
};

/// Each of rows and columns from the most trusted side that knows it, at most INT16_MAX; only
/// the sides in `asked` count (all of them when it is empty).
CallerScreen chooseScreen(const ScreenReports& reports, std::span<const ScreenSource> asked = {});

/// The source as the sysop's log names it: "naws", "terminal", "dropfile", "cursor", "none".
const char* screenSourceName(ScreenSource source);

/// The size for the sysop's log, columns first, then where it came from: "80x24/naws", or
/// "100x20/rows:dropfile,columns:cursor" when the halves came from different sides.
std::string describeScreen(const CallerScreen& screen);

}  // namespace gag

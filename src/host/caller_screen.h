// The size of the caller's screen, from whichever side knows it best: the
// caller's own telnet client (its window size), the terminal or pty the door
// writes to, the board's drop file (its page length), the caller's terminal
// answering where its cursor ends up, or else a size that scrolls nobody.
#pragma once

#include <cstdint>
#include <string>

namespace gag {

/// Rows taken when nothing tells: a 24-row window never scrolls, and a 25-row one loses a row.
inline constexpr int kFallbackScreenRows = 24;

/// Columns taken when nothing tells.
inline constexpr int kFallbackScreenColumns = 80;

/// A screen's size; 0 in either field means "not known".
struct ScreenExtent {
  int rows = 0;
  int columns = 0;
  bool operator==(const ScreenExtent&) const = default;
};

/// Where a size was learnt, most trusted first.
enum class ScreenSource { kTelnet, kTerminal, kDropFile, kCursorReport, kFallback };

/// What each side said; a side that said nothing leaves its fields 0.
struct ScreenReports {
  ScreenExtent telnet;        ///< The client's NAWS report.
  ScreenExtent terminal;      ///< The size of the terminal, pty or console written to.
  int dropFileRows = 0;       ///< The drop file's page length.
  ScreenExtent cursorReport;  ///< Where the caller's cursor stopped when sent far down-right.
};

/// The size the door lays its screen out for, and where each half of it came from.
struct CallerScreen {
  int16_t rows = kFallbackScreenRows;
  int16_t columns = kFallbackScreenColumns;
  ScreenSource rowsFrom = ScreenSource::kFallback;
  ScreenSource columnsFrom = ScreenSource::kFallback;
};

/// Each of rows and columns from the most trusted side that knows it, at most INT16_MAX.
CallerScreen chooseScreen(const ScreenReports& reports);

/// The source as the sysop's log names it: "naws", "terminal", "dropfile", "cursor", "none".
const char* screenSourceName(ScreenSource source);

/// The size for the sysop's log, columns first, then where it came from: "80x24/naws", or
/// "100x20/rows:dropfile,columns:cursor" when the halves came from different sides.
std::string describeScreen(const CallerScreen& screen);

}  // namespace gag

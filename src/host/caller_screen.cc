#include "host/caller_screen.h"

#include <algorithm>
#include <utility>

namespace gag {
namespace {

// Clamps before narrowing, for columns too: a bare cast would turn 40000 into -25536.
int16_t clampToRow(int value) { return static_cast<int16_t>(std::min(value, 0x7fff)); }

}  // namespace

CallerScreen chooseScreen(const ScreenReports& reports, std::span<const ScreenSource> asked) {
  CallerScreen screen;
  const std::pair<ScreenSource, ScreenExtent> sides[] = {
      {ScreenSource::kTelnet, reports.telnet},
      {ScreenSource::kTerminal, reports.terminal},
      {ScreenSource::kDropFile, ScreenExtent{reports.dropFileRows, 0}},
      {ScreenSource::kCursorReport, reports.cursorReport},
  };
  bool rowsKnown = false, columnsKnown = false;
  for (const auto& [source, extent] : sides) {
    if (!asked.empty() && std::find(asked.begin(), asked.end(), source) == asked.end()) continue;
    if (!rowsKnown && extent.rows > 0) {
      screen.rows = clampToRow(extent.rows);
      screen.rowsFrom = source;
      rowsKnown = true;
    }
    if (!columnsKnown && extent.columns > 0) {
      screen.columns = clampToRow(extent.columns);
      screen.columnsFrom = source;
      columnsKnown = true;
    }
  }
  return screen;
}

const char* screenSourceName(ScreenSource source) {
  switch (source) {
    case ScreenSource::kTelnet:
      return "naws";
    case ScreenSource::kTerminal:
      return "terminal";
    case ScreenSource::kDropFile:
      return "dropfile";
    case ScreenSource::kCursorReport:
      return "cursor";
    case ScreenSource::kFallback:
      break;
  }
  return "none";
}

std::string describeScreen(const CallerScreen& screen) {
  std::string text = std::to_string(screen.columns) + "x" + std::to_string(screen.rows) + "/";
  if (screen.rowsFrom == screen.columnsFrom) return text + screenSourceName(screen.rowsFrom);
  return text + "rows:" + screenSourceName(screen.rowsFrom) + ",columns:" +
         screenSourceName(screen.columnsFrom);
}

}  // namespace gag

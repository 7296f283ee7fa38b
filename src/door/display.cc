#include "door/display.h"

#include <cstring>
#include <string>

namespace gag {

void parkCursor(HostServices& host) { host.hostGotoXY(1, 2); }

void drawHeader(HostServices& host) {
  host.hostGotoXY(1, 1);
  host.hostPrint(kBanner);
  host.hostAfterBanner(0);
  host.hostGotoXY(1, 2);
  host.hostPrint(kBlock);
  parkCursor(host);
}

int16_t lineStartColumn(const char* line) { return columnForWidth(std::strlen(line)); }

int16_t columnForWidth(std::size_t columns) {
  // The length is a 16-bit unsigned count, halved before the subtraction.
  const auto length = static_cast<uint16_t>(columns);
  return static_cast<int16_t>(40 - length / 2 + 1);
}

void showJokeLine(HostServices& host, const DoorState& run, const char* line, int16_t row) {
  // A line end sent on the screen's last row would scroll the banner away, and every fade step
  // after it would scroll again; a row below the screen has nowhere to be drawn.
  const int16_t rows = host.hostScreenRows();
  if (row > rows) return;
  // Centred with its line end counted, so a line sits on the last row where it would on any
  // other.
  const int16_t column = columnForWidth(host.hostTextColumns(line));
  std::string withoutLineEnd;
  if (row == rows) {
    withoutLineEnd = line;
    if (!withoutLineEnd.empty() && withoutLineEnd.back() == '\n') withoutLineEnd.pop_back();
    line = withoutLineEnd.c_str();
  }
  for (const char* step : kFadeSteps) {
    host.hostGotoXY(column, row);
    host.hostPrint(step, line);
    parkCursor(host);
    host.hostDelay(run.settings.lineDelay);
  }
}

}  // namespace gag

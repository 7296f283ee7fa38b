/*
 * Draws the banner block and fades joke lines in, centred, by printing each line once per fade
 * step at the same place, and parks the cursor on row 2 after each print.
 */
#include "joke/display.h"

#include <cstring>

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

int16_t lineStartColumn(const char* line) {
  // The length is a 16-bit unsigned count, halved before the subtraction.
  const auto length = static_cast<uint16_t>(std::strlen(line));
  // A 20-character line starts at 40 - 10 + 1 = column 31.
  return static_cast<int16_t>(40 - length / 2 + 1);
}

void showJokeLine(HostServices& host, const RunState& run, const char* line, int16_t row) {
  const int16_t column = lineStartColumn(line);
  for (const char* step : kFadeSteps) {
    host.hostGotoXY(column, row);
    host.hostPrint(step, line);
    parkCursor(host);
    host.hostDelay(run.settings.lineDelay);
  }
}

}  // namespace gag

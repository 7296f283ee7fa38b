#include "door/display.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace gag {

void parkCursor(HostServices& host) { host.hostGotoXY(1, 2); }

int16_t layoutWidth(HostServices& host) {
  return std::clamp<int16_t>(host.hostScreenColumns(), 1, kLayoutColumns);
}

std::string bannerFor(int16_t width) {
  // A banner wider than the screen wraps onto row 2 and pushes everything under it down a row.
  // Its colour sequences all stay, so it leaves the same attributes in force however cut.
  std::string banner;
  int printed = 0;
  for (const char* at = kBanner; *at != '\0'; ++at) {
    if (*at == '\x1b') {
      const char* end = std::strchr(at, 'm');
      banner.append(at, end + 1);
      at = end;
    } else if (*at == '\x0c') {
      banner += *at;
    } else if (printed < width) {
      banner += *at;
      ++printed;
    }
  }
  return banner;
}

int16_t pieceBufferSize(int16_t width) {
  // Two columns kept free on either side, as the 76 characters of a piece leave them on 80.
  return static_cast<int16_t>(std::clamp(width - 4 + 1, 2, static_cast<int>(kLineBufferSize)));
}

JokeRows jokeRowsFor(int16_t screenRows) {
  const auto last = static_cast<int16_t>(screenRows - 1);
  return {last, last - 1 >= 2 ? static_cast<int16_t>(last - 1) : last};
}

std::string markedPiece(HostServices& host, const char* piece, int16_t width) {
  std::string text = piece;
  const bool lineEnd = !text.empty() && text.back() == '\n';
  if (lineEnd) text.pop_back();
  const size_t room = static_cast<size_t>(pieceBufferSize(width) - 1);
  const size_t markColumns = host.hostTextColumns(kCutMark);
  // Whole characters off the end, as many as the mark needs; a UTF-8 character's continuation
  // bytes go with it.
  while (!text.empty() && host.hostTextColumns(text.c_str()) + markColumns > room) {
    while (text.size() > 1 && (static_cast<unsigned char>(text.back()) & 0xc0) == 0x80) {
      text.pop_back();
    }
    text.pop_back();
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();  // "word..." not "word   ..."
  text += kCutMark;
  if (lineEnd) text += '\n';
  return text;
}

void drawHeader(HostServices& host) {
  host.hostGotoXY(1, 1);
  const int16_t width = layoutWidth(host);
  if (width < kLayoutColumns) {
    host.hostPrint("%s", bannerFor(width).c_str());
  } else {
    host.hostPrint(kBanner);
  }
  host.hostAfterBanner(0);
  // The block marks where the cursor is parked; a terminal without cursor moves has no use for
  // it, and a screen reader would read it out.
  if (host.hostPlainText()) return;
  host.hostGotoXY(1, 2);
  host.hostPrint(kBlock);
  parkCursor(host);
}

int16_t lineStartColumn(const char* line, int16_t width) {
  return columnForWidth(std::strlen(line), width);
}

int16_t columnForWidth(std::size_t columns, int16_t width) {
  // The length is a 16-bit unsigned count, halved before the subtraction.
  const auto length = static_cast<uint16_t>(columns);
  return static_cast<int16_t>(width / 2 - length / 2 + 1);
}

void showJokeLine(HostServices& host, const DoorState& run, const char* line, int16_t row) {
  // A line end sent on the screen's last row would scroll the banner away, and every fade step
  // after it would scroll again; a row below the screen has nowhere to be drawn.
  const int16_t rows = host.hostScreenRows();
  if (row > rows) return;
  // Centred with its line end counted, so a line sits on the last row where it would on any
  // other.
  const int16_t column = columnForWidth(host.hostTextColumns(line), layoutWidth(host));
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

// The door's joke selection as a loop over every piece, each one handed out
// by hostReadLine and tested: what the door shows must stay exactly what this
// shows, however the host passes over the lines before the joke.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "door/display.h"
#include "door/door_state.h"
#include "door/host_services.h"

namespace gag::test {

/// readChosenJoke without hostSkipToSeparator: a separator is a piece that starts a line with '_',
/// and the pieces that continue its line belong to it. A joke taller than the rows above the
/// animation ends, on the row it is cut at, in its piece marked as cut.
inline void readChosenJokePieceByPiece(HostServices& host, DoorState& run) {
  int32_t separators = 0;
  bool atLineStart = true;
  bool inSeparatorLine = false;
  std::vector<std::string> joke;  // its pieces, the opening separator's first
  while (host.hostReadLine(run.lineBuffer, kLineBufferSize, run.jokeStream) != nullptr) {
    const bool startsLine = atLineStart;
    atLineStart = HostServices::endsLine(run.lineBuffer);
    if (startsLine) {
      inSeparatorLine = run.lineBuffer[0] == '_';
      if (inSeparatorLine && separators <= run.targetJoke) ++separators;
    } else if (inSeparatorLine) {
      continue;
    }
    if (separators == run.targetJoke) joke.emplace_back(run.lineBuffer);
  }
  host.hostCloseText(run.jokeStream);
  run.jokeStream = kNoTextFile;
  if (joke.empty()) return;
  const int16_t width = layoutWidth(host);
  const JokeRows rows = jokeRowsFor(host.hostScreenRows());
  run.displayRow = 1;  // the opening separator's row, never drawn
  bool cut = false;
  for (std::size_t i = 1; i < joke.size(); ++i) {
    if (run.displayRow < INT16_MAX) ++run.displayRow;
    if (cut || run.displayRow > rows.last) continue;
    const std::size_t after = joke.size() - 1 - i;
    cut = run.displayRow == rows.cut && after >= static_cast<std::size_t>(rows.last - rows.cut + 1);
    showJokeLine(host, run,
                 cut ? markedPiece(host, joke[i].c_str(), width).c_str() : joke[i].c_str(),
                 run.displayRow);
  }
}

/// countJokes the same way: the pieces that start a line with '_', at most 32767.
inline int16_t countJokesPieceByPiece(HostServices& host, const char* path) {
  char piece[kLineBufferSize];
  const TextHandle file = host.hostOpenText(path, "r");
  int16_t count = 0;
  bool atLineStart = true;
  while (host.hostReadLine(piece, kLineBufferSize, file) != nullptr) {
    if (atLineStart && piece[0] == '_' && count < INT16_MAX) ++count;
    atLineStart = HostServices::endsLine(piece);
  }
  host.hostCloseText(file);
  return count;
}

}  // namespace gag::test

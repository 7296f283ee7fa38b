// The add-on's joke selection as a loop over every piece, each one handed out
// by hostReadLine and tested: what the door shows must stay exactly what this
// shows, however the host passes over the lines before the joke.
#pragma once

#include <cstdint>

#include "door/display.h"
#include "door/door_state.h"
#include "door/host_services.h"

namespace gag::test {

/// readChosenJoke without hostSkipToSeparator: a separator is a piece that starts a line with '_',
/// and the pieces that continue its line belong to it.
inline void readChosenJokePieceByPiece(HostServices& host, DoorState& run) {
  int32_t separators = 0;
  bool atLineStart = true;
  bool inSeparatorLine = false;
  while (host.hostReadLine(run.lineBuffer, kLineBufferSize, run.jokeStream) != nullptr) {
    const bool startsLine = atLineStart;
    atLineStart = HostServices::endsLine(run.lineBuffer);
    if (startsLine) {
      inSeparatorLine = run.lineBuffer[0] == '_';
      if (inSeparatorLine && separators <= run.targetJoke) ++separators;
    } else if (inSeparatorLine) {
      continue;
    }
    if (separators != run.targetJoke) continue;
    if (run.displayRow < INT16_MAX) ++run.displayRow;
    if (run.displayRow == 1) continue;  // the joke's opening separator
    showJokeLine(host, run, run.lineBuffer, run.displayRow);
  }
  host.hostCloseText(run.jokeStream);
  run.jokeStream = kNoTextFile;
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

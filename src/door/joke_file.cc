#include "door/joke_file.h"

#include <cstdint>

#include "door/display.h"

namespace gag {

namespace {

// Everything after the first read: the rest of the opening separator's line, the joke's pieces
// up to the next separator line, and the rest of the file passed over unread.
void showJokeAfterSeparator(HostServices& host, DoorState& run) {
  run.displayRow = 1;  // the opening separator's row, never drawn
  // A separator is a whole line: the pieces that continue a long one are part of it.
  bool atLineStart = HostServices::endsLine(run.lineBuffer);
  while (!atLineStart) {
    if (host.hostReadLine(run.lineBuffer, kLineBufferSize, run.jokeStream) == nullptr) return;
    atLineStart = HostServices::endsLine(run.lineBuffer);
  }
  while (host.hostReadLine(run.lineBuffer, kLineBufferSize, run.jokeStream) != nullptr) {
    if (atLineStart && run.lineBuffer[0] == '_') {
      // The file is still read to its end, so a run takes as long whichever joke it shows.
      host.hostSkipToSeparator(run.lineBuffer, kLineBufferSize, run.jokeStream, INT32_MAX,
                               HostServices::endsLine(run.lineBuffer));
      return;
    }
    atLineStart = HostServices::endsLine(run.lineBuffer);
    // Rows grow without limit but stop at the largest a 16-bit row holds,
    // rather than wrap to rows above the screen.
    if (run.displayRow < INT16_MAX) ++run.displayRow;
    showJokeLine(host, run, run.lineBuffer, run.displayRow);
  }
}

}  // namespace

void openJokeFile(HostServices& host, DoorState& run) {
  run.jokeStream = host.hostOpenText(run.jokePath.c_str(), "r");
}

void readChosenJoke(HostServices& host, DoorState& run) {
  // The host passes over the lines before the chosen joke without handing them out.
  const int32_t found = host.hostSkipToSeparator(run.lineBuffer, kLineBufferSize, run.jokeStream,
                                                 run.targetJoke, true);
  if (run.targetJoke >= 1 && found == run.targetJoke) showJokeAfterSeparator(host, run);
  host.hostCloseText(run.jokeStream);
  run.jokeStream = kNoTextFile;
}

int16_t countJokes(HostServices& host, const char* path) {
  char piece[kPieceBytes];
  const TextHandle file = host.hostOpenText(path, "r");
  const int32_t count = host.hostSkipToSeparator(piece, kLineBufferSize, file, INT32_MAX, true);
  host.hostCloseText(file);
  return static_cast<int16_t>(count < INT16_MAX ? count : INT16_MAX);
}

}  // namespace gag

#include "joke/joke_file.h"

#include <cstdint>

#include "joke/display.h"

namespace gag {

namespace {

bool isSeparator(const char* piece) { return piece[0] == '_'; }

}  // namespace

void openJokeFile(HostServices& host, RunState& run) {
  run.jokeStream = host.hostOpenText(run.jokePath.c_str(), "r");
}

void readChosenJoke(HostServices& host, RunState& run) {
  // The count stops one past the chosen joke: a 16-bit counter that kept
  // growing would wrap on a file of 65536 separators and show a later joke
  // under the chosen one.
  int32_t separatorCount = 0;
  while (host.hostReadLine(run.lineBuffer, kLineBufferSize, run.jokeStream) != nullptr) {
    if (isSeparator(run.lineBuffer) && separatorCount <= run.targetJoke) ++separatorCount;
    if (separatorCount != run.targetJoke) continue;
    // Rows grow without limit but stop at the largest a 16-bit row holds,
    // rather than wrap to rows above the screen.
    if (run.displayRow < INT16_MAX) ++run.displayRow;
    if (run.displayRow == 1) continue;  // the joke's opening separator
    showJokeLine(host, run, run.lineBuffer, run.displayRow);
  }
  host.hostCloseText(run.jokeStream);
  run.jokeStream = kNoTextFile;
}

int16_t countJokes(HostServices& host, const char* path) {
  char piece[kLineBufferSize];
  const TextHandle file = host.hostOpenText(path, "r");
  int16_t count = 0;
  while (host.hostReadLine(piece, kLineBufferSize, file) != nullptr) {
    if (isSeparator(piece) && count < INT16_MAX) ++count;
  }
  host.hostCloseText(file);
  return count;
}

}  // namespace gag

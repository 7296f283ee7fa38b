#include "door/entry.h"

#include "door/closing_animation.h"
#include "door/display.h"
#include "door/door_state.h"
#include "door/joke_file.h"
#include "door/settings.h"

namespace gag {

int runGagSpinner(HostServices& host, int argc, const char* const* argv, RunSummary* summary) {
  if (!checkArguments(host, argc)) return 0;
  DoorState run;
  readSettings(host, argv, run);
  // A count of zero or less would leave nothing to draw from; the jokes in
  // the file are counted instead, so a sysop may pass 0 and let the door find out.
  int16_t drawCount = run.settings.jokeCount;
  if (countsJokes(drawCount)) drawCount = countJokes(host, run.jokePath.c_str());
  drawTargetJoke(host, drawCount, run);
  if (summary != nullptr) *summary = {run.targetJoke, drawCount};
  openJokeFile(host, run);
  if (summary != nullptr) summary->jokeFileRead = run.jokeStream != kNoTextFile;
  drawHeader(host);
  readChosenJoke(host, run);
  playClosingAnimation(host, run);
  return 0;
}

}  // namespace gag

// The door's entry routine: start-up, the joke, the closing animation.
#pragma once

#include "door/host_services.h"

namespace gag {

/// Which joke a run drew, for the sysop's log; filled in as soon as it is drawn.
struct RunSummary {
  int jokeNumber = 0;  ///< From 1; 0 until a joke is drawn (the usage notice draws none).
  int jokeCount = 0;   ///< The count it was drawn from: argument 1, or the jokes counted.
  bool jokeFileRead = false;  ///< The joke file could be opened, so the joke drawn was looked for.
};

/// Runs the door for the command line `argv` (entry 0 the program name); always returns 0.
/// `summary`, when given, learns the joke drawn even if the host ends the run later.
int runGagSpinner(HostServices& host, int argc, const char* const* argv,
                  RunSummary* summary = nullptr);

}  // namespace gag

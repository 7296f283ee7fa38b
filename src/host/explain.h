// --explain: the sysop's dry run. What the door would do for this command
// line, where it stands, and why: the drop file and its format, the node and
// the caller, the channel, the character set, the limits, the screen and the
// joke file, every warning, and the line it would refuse with. Nothing is
// drawn, no key is read, no connection is made and no file is written.
#pragma once

#include <string>

#include "host/end_budget.h"
#include "launch/door_setup.h"
#include "launch/options.h"

namespace gag {

/// What --explain prints, and the exit status the run would end with: 0 when it would run,
/// 2 when it would be refused.
struct DryRun {
  std::string text;  ///< Lines ending in '\n'.
  int status = 0;
};

/// The dry run of the command line `parsed` on `around`: the run's plan (host/run_plan.h),
/// printed. `stops` (if given) ends the count of the joke file's jokes the moment a stop comes.
DryRun explainRun(const OptionsResult& parsed, const Surroundings& around,
                  StopClock* stops = nullptr);

}  // namespace gag

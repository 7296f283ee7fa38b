// The one set-up decision of a run: what the options, the drop file and the
// probe of the descriptors make of it. The run executes the plan and --explain
// prints it, so the two cannot tell different stories.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "door/door_state.h"
#include "host/end_budget.h"
#include "launch/door_setup.h"
#include "launch/dropfile.h"
#include "launch/options.h"

namespace gag {

/// One of the door's three numbers: as typed, and as the door reads it.
struct DoorNumber {
  std::string typed;
  int16_t read = 0;  ///< After the door's 16-bit reading (door/settings.h).
  /// Whether the reading changed the number: digits past 16 bits wrap, and what is no number
  /// reads as 0.
  bool changed() const { return typed != std::to_string(read); }
};

/// The door's three numbers; nullopt in a plan when fewer were given (the usage notice).
struct DoorNumbers {
  DoorNumber jokeCount, lineDelay, frameDelay;
  /// The JOKE_COUNT the door counts the jokes in the file for (0 or less).
  bool countsJokes() const;
};

/// The run's plan, or the line the run is refused with.
struct RunPlan {
  DoorSetup setup;  ///< Channel, charset, screen questions, limits, board, caller, memory, warnings.
  std::optional<DoorNumbers> numbers;
  /// The drop file as read: the file (the one -D DIR picked, and why), what its folder
  /// holds, and its warnings; empty without -D.
  DropFileResult dropFile;
  std::string error;       ///< Non-empty: the run is refused, the sysop told this line.
  /// --log names a file with another job (the joke file, the memory): no line goes there.
  bool logTaken = false;
};

/// Plans the run of `options` with the drop file as `read` (empty without -D) on `around`.
RunPlan planRun(const HostOptions& options, const DropFileResult& read, const Surroundings& around);

/// What a look at the joke file tells before the run: how many jokes it holds, or why it cannot
/// be read, and what that means for the draw.
struct JokeFileSurvey {
  std::string path;  ///< As the sysop is shown it (DoorSetup::jokeFileShown).
  int openError = 0;  ///< errno from opening it; 0 when it was read.
  int32_t jokes = 0;  ///< Lines that start a joke ('_' at a line's start).
  bool stopped = false;  ///< A stop came before the count reached the file's end.
  std::vector<std::string> warnings;  ///< For the sysop, each starting "gagspinner: ".
};

/// Reads through the joke file `plan` names, as the door's count of its jokes does; a stop
/// that `stops` (if given) lets in ends the count at once.
JokeFileSurvey surveyJokeFile(const RunPlan& plan, StopClock* stops = nullptr);

/// What the caller memory (--seen) holds now, for the caller the plan names.
struct SeenSurvey {
  std::string callerKey;  ///< The caller as the memory keys them; empty: nobody to remember.
  bool exists = false;    ///< Whether the file is there yet.
  int callers = 0;        ///< Callers it remembers, for any joke file.
  int remembered = 0;     ///< Jokes it remembers for this caller and this joke file.
  std::string problem;    ///< Why it cannot be read or trusted; empty when it can.
};

/// Reads the memory `plan` names (without its lock: it is only ever replaced whole).
SeenSurvey surveySeenMemory(const RunPlan& plan);

}  // namespace gag

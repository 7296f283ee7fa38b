// What one run of the door knows, shared by its phases from start-up to the
// closing animation. Nothing outlives the run.
#pragma once

#include <cstdint>
#include <string>

#include "door/host_services.h"

namespace gag {

/// The three command-line numbers, set once at start-up and never changed.
struct JokeSettings {
  int16_t jokeCount = 0;   ///< How many jokes the file holds (argument 1).
  int16_t lineDelay = 0;   ///< Pause after each fade step of a joke line (argument 2).
  int16_t frameDelay = 0;  ///< Pause after each animation frame (argument 3).
};

/// The size handed to hostReadLine: a piece takes at most 76 columns, and the NUL.
inline constexpr int16_t kLineBufferSize = 77;

/// The state the phases of one run share.
struct DoorState {
  JokeSettings settings;
  int16_t targetJoke = 0;                 ///< Number of the joke to show, from 1.
  std::string jokePath;                   ///< The host's directory prefix and the file name.
  TextHandle jokeStream = kNoTextFile;    ///< The joke file while it is open.
  int16_t displayRow = 0;                 ///< Row of the last joke piece shown; never reset.
  char lineBuffer[kPieceBytes] = {};  ///< The piece in hand.
};

}  // namespace gag

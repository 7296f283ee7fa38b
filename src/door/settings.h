// Start-up: the command line, the joke file's path and the random choice.
#pragma once

#include <cstdint>

#include "door/door_state.h"
#include "door/host_services.h"

namespace gag {

/// The joke file's name, appended directly to the host's directory prefix.
inline constexpr char kJokeFileName[] = "zrb-joke.txt";

/// The decimal number at the start of `text` as a 16-bit integer, wrapping as a 16-bit atoi does.
int16_t textToInt16(const char* text);

/// Whether a JOKE_COUNT of `jokeCount` leaves the door to count the jokes in the file itself.
inline bool countsJokes(int16_t jokeCount) { return jokeCount < 1; }

/// True when the command line holds the three numbers; otherwise prints the usage texts.
bool checkArguments(HostServices& host, int argc);

/// Sets jokePath and the settings from arguments 1 to 3 of `argv`.
void readSettings(HostServices& host, const char* const* argv, DoorState& run);

/// The joke from 1 to `jokeCount` that `value` picks, leaving out the `leftOutCount` jokes at
/// `leftOut` (out of range and repeated ones ignored; all of them: none left out); with none left
/// out, value % jokeCount + 1.
int16_t pickJoke(int16_t value, int16_t jokeCount, const int16_t* leftOut, int16_t leftOutCount);

/// Seeds the generator from the clock and draws targetJoke from 1 to `jokeCount`, leaving out
/// the jokes the host says the caller saw last.
void drawTargetJoke(HostServices& host, int16_t jokeCount, DoorState& run);

}  // namespace gag

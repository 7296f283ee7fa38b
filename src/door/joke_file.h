// The joke file: plain text in which a line that starts with "_" separates
// one joke from the next. It is read once, front to back, in pieces of at most
// 76 characters; the host passes over the lines before the chosen joke, and
// the joke is shown piece by piece as it is read.
#pragma once

#include <cstdint>

#include "door/door_state.h"
#include "door/host_services.h"

namespace gag {

/// Opens the file at run.jokePath and keeps its handle in run.jokeStream.
void openJokeFile(HostServices& host, DoorState& run);

/// Reads the open file to its end, shows each piece of joke run.targetJoke, then closes it.
void readChosenJoke(HostServices& host, DoorState& run);

/// How many jokes the file at `path` holds (its separator lines), at most 32767; 0 when unreadable.
int16_t countJokes(HostServices& host, const char* path);

}  // namespace gag

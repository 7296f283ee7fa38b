#include "door/settings.h"

#include <algorithm>

namespace gag {

int16_t textToInt16(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // The DOS atoi this mirrors works in 16 bits: digits past its range wrap
  // rather than saturate, so "70000" gives 4464 on every platform.
  uint16_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = static_cast<uint16_t>(value * 10u + (*p - '0'));
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

bool checkArguments(HostServices& host, int argc) {
  if (argc >= 4) return true;
  host.hostPrint(
      "\x01\x0c\x01"
      "Can't start ZoRbIn Gag Spinner Pex V1.0..\n");
  host.hostPrint("Not enough command line arguments.\n");
  host.hostPrint("Read Document for more Information..\t");
  return false;
}

void readSettings(HostServices& host, const char* const* argv, DoorState& run) {
  run.jokePath = host.hostDirectory();
  run.jokePath += kJokeFileName;
  run.settings.jokeCount = textToInt16(argv[1]);
  run.settings.lineDelay = textToInt16(argv[2]);
  run.settings.frameDelay = textToInt16(argv[3]);
}

int16_t pickJoke(int16_t value, int16_t jokeCount, const int16_t* leftOut, int16_t leftOutCount) {
  // Only distinct jokes of the range count, and never all of them.
  int16_t out[kMaxRecentJokes];
  int16_t n = 0;
  for (int16_t i = 0; i < leftOutCount && i < kMaxRecentJokes; ++i) {
    const int16_t joke = leftOut[i];
    if (joke < 1 || joke > jokeCount || std::find(out, out + n, joke) != out + n) continue;
    out[n++] = joke;
  }
  if (n >= jokeCount) n = 0;
  std::sort(out, out + n);
  // The value picks among the jokes left, in file order: with none left out, the plain draw.
  auto joke = static_cast<int16_t>(value % (jokeCount - n) + 1);
  for (int16_t i = 0; i < n && out[i] <= joke; ++i) ++joke;
  return joke;
}

void drawTargetJoke(HostServices& host, int16_t jokeCount, DoorState& run) {
  host.hostSeedRandom(static_cast<uint16_t>(host.hostClock() & 0xffff));
  const int16_t value = host.hostRandom();
  // A file with no joke still gets a target; the reader then finds nothing.
  if (jokeCount < 1) {
    run.targetJoke = 1;
    return;
  }
  int16_t recent[kMaxRecentJokes];
  const int16_t seen =
      host.hostRecentJokes(run.jokePath.c_str(), jokeCount, recent, kMaxRecentJokes);
  run.targetJoke = pickJoke(value, jokeCount, recent, seen);
}

}  // namespace gag

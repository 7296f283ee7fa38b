#include "door/settings.h"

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

void drawTargetJoke(HostServices& host, int16_t jokeCount, DoorState& run) {
  host.hostSeedRandom(static_cast<uint16_t>(host.hostClock() & 0xffff));
  const int16_t value = host.hostRandom();
  // A file with no joke still gets a target; the reader then finds nothing.
  run.targetJoke = jokeCount < 1 ? int16_t{1} : static_cast<int16_t>(value % jokeCount + 1);
}

}  // namespace gag

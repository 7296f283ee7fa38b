// What the fuzz targets' hosts leave alone: pauses that take no time, a keyboard
// with no key, a clock and generator that stay at 0. A target's host adds what
// it checks: the file it serves and, where it compares them, the door's prints.
#pragma once

#include <cstdint>

#include "door/host_services.h"

class QuietHost : public gag::HostServices {
 public:
  void hostPrint(const char*, const char*) override {}
  void hostGotoXY(int16_t, int16_t) override {}
  void hostDelay(int32_t) override {}
  int8_t hostPollKey() override { return 0; }
  int16_t hostConvertKey(int16_t key) override { return key; }
  void hostAfterBanner(uint8_t) override {}
  const char* hostDirectory() override { return ""; }
  int32_t hostClock() override { return 0; }
  void hostSeedRandom(uint16_t) override {}
  int16_t hostRandom() override { return 0; }
};

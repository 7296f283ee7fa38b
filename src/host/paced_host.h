// What every platform's real host does the same way: the door's text on its
// way to the caller, the cursor, pauses on a timetable with the caller's keys
// taken in between, the clock and the generator. A platform supplies the
// clock, the writing, the waiting for input and what stops a run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/host_services.h"
#include "host/pause_schedule.h"
#include "host/random.h"
#include "launch/door_setup.h"
#include "wire/key_input.h"
#include "wire/output_encoder.h"

namespace gag {

class PacedHost : public HostServices {
 public:
  void hostPrint(const char* format, const char* argument) override;
  void hostGotoXY(int16_t column, int16_t row) override;
  void hostDelay(int32_t count) override;
  int8_t hostPollKey() override;
  int16_t hostConvertKey(int16_t key) override;
  void hostAfterBanner(uint8_t value) override;
  const char* hostDirectory() override;
  int32_t hostClock() override;
  void hostSeedRandom(uint16_t seed) override;
  int16_t hostRandom() override;

 protected:
  using Millis = int64_t;
  explicit PacedHost(DoorSetup setup);

  /// The platform's monotonic clock in milliseconds; every deadline is measured on it.
  virtual Millis nowMs() const = 0;
  /// Takes bytes as the door printed them, on their way to the caller.
  virtual void emit(std::string_view bytes) = 0;
  /// Writes everything pending; gives up (and throws) when the caller is gone or a limit is up.
  virtual void flush() = 0;
  /// Waits up to `timeoutMs` for the caller's input and takes what came.
  virtual void pumpInput(Millis timeoutMs) = 0;
  /// Throws SessionEnded when a stop came or a limit is up.
  virtual void checkStops() = 0;
  /// When the idle or time limit next runs out.
  Millis nextLimitAt() const;

  DoorSetup setup_;
  OutputEncoder encoder_;
  std::string wire_;  // bytes for the caller, after every translation
  KeyInput keys_;
  Millis startedAt_ = 0;
  Millis lastInputAt_ = 0;
  int16_t lowestRow_ = 0;  // the lowest row the door placed the cursor on

 private:
  PauseSchedule pauses_;
  bool polledSincePause_ = false;  // the animation polls after every pause; the fade never does
  LinearCongruential generator_;
};

}  // namespace gag

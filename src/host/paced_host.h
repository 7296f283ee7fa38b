// What every platform's real host does the same way: the door's text on its
// way to the caller, the cursor, pauses on a timetable with the caller's keys
// taken in between, the clock and the generator. A platform supplies the
// clock, the writing, the waiting for input and what stops a run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "door/host_services.h"
#include "door/random.h"
#include "host/end_reason.h"
#include "host/pause_schedule.h"
#include "launch/door_setup.h"
#include "wire/key_input.h"
#include "wire/output_encoder.h"
#include "wire/telnet_codec.h"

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
  void flush();
  /// Takes keys the caller typed, decoded from the channel.
  void takeKeys(std::string_view keys);
  /// Waits up to `timeoutMs` for the caller's input and takes what came.
  virtual void pumpInput(Millis timeoutMs) = 0;
  /// Throws SessionEnded when a stop came or a limit is up.
  virtual void checkStops() = 0;
  /// During long work without a pause (a joke file read through, piece by piece or searched):
  /// takes the caller's input, then checks the stops, at most once per kWorkSliceMs.
  void lookUpFromWork();
  /// Counts a piece of the joke file handed to the door; every kPiecesPerLookUp, looks up.
  void pieceRead() {
    if (++piecesSinceLookUp_ == kPiecesPerLookUp) {
      piecesSinceLookUp_ = 0;
      lookUpFromWork();
    }
  }
  /// The longest stretch of work lookUpFromWork lets go by without a look.
  static constexpr Millis kWorkSliceMs = 10;
  static constexpr int kPiecesPerLookUp = 4096;
  /// Writes what it can until `until`; true when nothing is left.
  virtual bool flushUntil(Millis until) = 0;
  /// Keeps a notice on the screen for a while; a key, a stop or a hang-up cuts it short.
  virtual void holdNotice() = 0;
  /// Whether the caller's screen is the local terminal or console the door was started on.
  virtual bool localScreen() const = 0;

  /// Waits, briefly, for the window size and terminal type the telnet codec asked for, and
  /// takes the character set the terminal's name calls for.
  void awaitTerminalReports();
  /// Ends a run the door did not end itself: a notice where the caller can read it, then the
  /// screen left tidy; nothing when nobody is left to see it.
  void endSession(EndReason reason);
  /// Plain attributes and the cursor at column 1 under everything drawn; on the screen's last
  /// row the line end that gets there goes out only when `mayScroll`.
  void leaveScreen(bool mayScroll);
  /// When the idle or time limit next runs out.
  Millis nextLimitAt() const;

  /// How long the last writes may wait, together, for a caller who has stopped reading.
  static constexpr Millis kFinalFlushMs = 2000;
  /// How long a one-door board waits for the client's window size and terminal type.
  static constexpr Millis kTerminalReportWaitMs = 500;

  DoorSetup setup_;
  OutputEncoder encoder_;
  std::string wire_;  // bytes for the caller, after every translation
  std::unique_ptr<TelnetCodec> telnet_;
  KeyInput keys_;
  Millis startedAt_ = 0;
  Millis lastInputAt_ = 0;
  int16_t lowestRow_ = 0;  // the lowest row the door placed the cursor on
  bool callerGone_ = false;

 private:
  PauseSchedule pauses_;
  Millis nextLookUpAt_ = 0;
  int piecesSinceLookUp_ = 0;
  bool polledSincePause_ = false;  // the animation polls after every pause; the fade never does
  LinearCongruential generator_;
};

}  // namespace gag

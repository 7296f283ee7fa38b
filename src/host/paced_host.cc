#include "host/paced_host.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "host/door_output.h"
#include "host/run_limits.h"

namespace gag {

PacedHost::PacedHost(DoorSetup setup) : setup_(std::move(setup)), encoder_(setup_.encoding) {}

void PacedHost::hostPrint(const char* format, const char* argument) {
  emitFormatted(format, argument, [this](std::string_view piece) { emit(piece); });
}

void PacedHost::hostGotoXY(int16_t column, int16_t row) {
  // ANSI counts from 1 and has no negative rows; the row otherwise goes out
  // as given, below the screen or not.
  const int c = std::max<int>(column, 1), r = std::max<int>(row, 1);
  lowestRow_ = static_cast<int16_t>(std::max(r, static_cast<int>(lowestRow_)));
  CursorText text;
  emit(cursorPosition(text, c, r));
}

void PacedHost::hostDelay(int32_t count) {
  flush();
  const Millis until = pauses_.end(count, nowMs(), polledSincePause_);
  polledSincePause_ = false;
  do {
    checkStops();
    const Millis wake = std::min(until, nextLimitAt());
    pumpInput(std::max<Millis>(wake - nowMs(), 0));
    if (!wire_.empty()) flush();  // telnet answers to the client's negotiation
  } while (nowMs() < until);
  checkStops();
}

int8_t PacedHost::hostPollKey() {
  polledSincePause_ = true;
  return keys_.poll();
}

int16_t PacedHost::hostConvertKey(int16_t key) { return convertKey(key); }

void PacedHost::hostAfterBanner(uint8_t /*value*/) {}

const char* PacedHost::hostDirectory() { return setup_.directory.c_str(); }

int32_t PacedHost::hostClock() { return static_cast<int32_t>(std::time(nullptr)); }

void PacedHost::hostSeedRandom(uint16_t seed) { generator_.seed(seed); }

int16_t PacedHost::hostRandom() { return generator_.next(); }

PacedHost::Millis PacedHost::nextLimitAt() const {
  return gag::nextLimitAt(setup_, startedAt_, lastInputAt_);
}

}  // namespace gag

#include "host/paced_host.h"

#include <algorithm>

#include "host/closing_notice.h"

// The tidy end: the cursor given back, a closing notice, the screen left for whoever comes next.

namespace gag {

void PacedHost::doEndWork(const EndWork& atEnd, StopClock& clock) {
  if (!atEnd) return;
  EndBudget budget(clock, endBudgetUntil_);
  atEnd(budget);
}

void PacedHost::showCursor() {
  if (!cursorHidden_) return;
  emit(kShowCursor);
  cursorHidden_ = false;
  cursorHidingChanged(false);
}

void PacedHost::endSession(EndReason reason) {
  endReason_ = reason;
  startEndBudget();
  // A hang-up leaves nobody to tell, except on a local screen, which a hang-up may have reached
  // while it is still there: the shell gets it back tidy, or the writes fail at once.
  const bool local = localScreen();
  if (!local && (callerGone_ || reason == EndReason::kHangUp)) return;
  callerGone_ = false;
  // Output still waiting when a limit ran out: the caller had stopped reading.
  const bool callerReads = wire_.empty();
  // One budget for every last write: a caller who stops reading costs the door that much at
  // most, beside a notice held for one who reads.
  const Millis giveUpAt = endBudgetUntil_;
  try {
    showCursor();
    if (const char* notice = closingNoticeText(reason, nextStopAfter(setup_))) {
      if (plain_) {
        // A line of its own under everything written.
        endPlainLine();
        emit(notice);
        endPlainLine();
      } else {
        emit("\x1b[0m");
        // Before anything is drawn the screen is still the board's: the notice gets a clear one
        // rather than a row of the board's menu.
        if (lowestRow_ == 0) emit("\x0c");
        hostGotoXY(1, static_cast<int16_t>(closingNoticeRow(lowestRow_, hostScreenRows())));
        emit("\x1b[2K");
        emit(notice);
      }
      if (!flushUntil(giveUpAt)) return;
      if (callerReads) holdNotice();
    }
    if (lowestRow_ > 0) leaveScreen(local);
    flushUntil(giveUpAt);
  } catch (const SessionEnded&) {
  }
}

void PacedHost::leaveScreen(bool mayScroll) {
  if (plain_) {
    // What comes next, the board's or the shell's, starts a line of its own.
    endPlainLine();
    return;
  }
  const int16_t rows = hostScreenRows();
  const int16_t lowest = std::min(lowestRow_, rows);
  emit("\x1b[0m");
  hostGotoXY(1, lowest);
  if (lowest < rows || mayScroll) {
    emit("\n");
  } else {
    // The cursor stays on the last row, the animation's: what comes next (a client's "connection
    // closed") starts on an empty row, not over half a frame.
    emit("\x1b[2K");
  }
}

}  // namespace gag

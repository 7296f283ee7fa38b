#include "host/posix/posix_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/caller_limits.h"
#include "host/closing_notice.h"
#include "host/posix/fatal_signals.h"
#include "host/posix/monotonic_clock.h"
#include "host/posix/process_start.h"
#include "host/posix/record_file.h"
#include "host/posix/stop_signals.h"
#include "host/print_format.h"
#include "launch/sysop_message.h"
#include "launch/terminal_type.h"

namespace gag {

namespace {

using Millis = int64_t;

bool isTerminal(int fd) { return isatty(fd) == 1; }

}  // namespace

PosixHost::PosixHost(DoorSetup setup, SysopReport* sysop)
    : PacedHost(std::move(setup), sysop), screen_(setup_.outFd) {
  // The door's process holds them from its start to its exit; a host made on its own (a test,
  // a benchmark) holds them for its life.
  ownsStopSignals_ = !stopSignalsInstalled();
  installStopSignals();
  // A caller's channel that was closed when the door started is /dev/null now: nobody there.
  if (startedClosed(setup_.inFd) || startedClosed(setup_.outFd)) callerGone_ = true;
  startedAt_ = lastInputAt_ = nowMs();
  if (!setup_.recordPath.empty()) {
    std::string error;
    auto file = createRecordFile(setup_.recordPath, &error);
    // The caller's rows as known now: a pty's size; a telnet client's window comes later.
    // Said before the terminal goes raw, and before anything is drawn.
    if (!startRecording(setup_.recordPath, std::move(file), error, hostScreenRows())) {
      recordFailed_ = true;
      return;
    }
  }
  if (setup_.socket || isTerminal(setup_.outFd)) rememberCallerOutput(setup_.outFd, setup_.socket);
  if (isTerminal(setup_.inFd)) {
    terminal_.enter(setup_.inFd, RawModeOptions{.keepSignalKeys = !setup_.board});
  }
  if (setup_.telnet) {
    telnet_ = std::make_unique<TelnetCodec>([this](std::string_view bytes) { wire_ += bytes; });
    telnet_->start(setup_.askTerminal);
  }
}

PosixHost::~PosixHost() {
  terminal_.restore();
  rememberCallerOutput(-1, false);
  if (ownsStopSignals_) uninstallStopSignals();
}

int PosixHost::run(const Door& door, const EndWork& atEnd) {
  if (recordFailed_) return 2;
  try {
    checkStops();  // no time left: nothing is drawn before the notice
    learnScreen();
    door(*this);
    showCursor();
    startEndBudget();
    // The door leaves the cursor on row 2; a local shell prompt, or what a one-door
    // board's caller sees once the call ends, goes below everything drawn instead of
    // over the joke.
    const bool localTerminal = isTerminal(setup_.outFd);
    // A plain-text caller's board goes on after the still line, not on it.
    if (hostPlainText() || (!setup_.board && lowestRow_ > 0 && (localTerminal || setup_.socket))) {
      leaveScreen(localTerminal);
    }
    flushUntil(endBudgetUntil_);
  } catch (const SessionEnded& end) {
    endSession(end.reason());
  }
  terminal_.restore();
  // The stop signals are still the host's: a stop cuts the end work short.
  doEndWork(atEnd, stopClock_);
  return 0;
}

void PosixHost::holdNotice() {
  // Boards clear the screen the moment the door is gone.
  const Millis until = nowMs() + kNoticeHoldMs;
  const Millis inputBefore = lastInputAt_;
  const int signalBefore = caughtStopSignal();
  while (nowMs() < until && lastInputAt_ == inputBefore && caughtStopSignal() == signalBefore) {
    pumpInput(until - nowMs());
  }
}

void PosixHost::checkStops() {
  if (const int signal = caughtStopSignal(); signal != 0) {
    if (signal == SIGHUP) callerGone_ = true;
    throw SessionEnded(signal == SIGHUP ? EndReason::kHangUp : EndReason::kSignal);
  }
  if (callerGone_) throw SessionEnded(EndReason::kHangUp);
  if (const auto limit = limitReached(setup_, startedAt_, lastInputAt_, nowMs())) {
    throw SessionEnded(*limit);
  }
}

void PosixHost::pumpInput(Millis timeoutMs) {
  char bytes[4096];
  const int timeout = static_cast<int>(std::min<Millis>(timeoutMs, 60000));
  const ChannelRead got = channel_.read(bytes, sizeof bytes, timeout, inputOpen_);
  if (got.count == 0) return;
  const ssize_t n = got.count;
  if (n < 0) {
    // End of input: nobody can press Enter any more. An Enter that came
    // before the end still counts, so a scripted caller ends normally.
    inputOpen_ = false;
    if (!keys_.enterWaiting()) {
      callerGone_ = true;
      throw SessionEnded(EndReason::kHangUp);
    }
    return;
  }
  std::string data;
  if (telnet_) {
    telnet_->receive(std::string_view(bytes, static_cast<size_t>(n)), data);
  } else {
    data.assign(bytes, static_cast<size_t>(n));
  }
  takeKeys(data);
}

bool PosixHost::writeUntil(Millis until) {
  if (callerGone_ && !wire_.empty()) throw SessionEnded(EndReason::kHangUp);
  const ChannelWrite sent = channel_.write(wire_, until);
  wire_.erase(0, sent.written);
  if (sent.end == ChannelEnd::kGone) {
    callerGone_ = true;
    wire_.clear();
    throw SessionEnded(EndReason::kHangUp);
  }
  return wire_.empty();
}

PosixHost::Millis PosixHost::nowMs() const { return monotonicMs(); }

void PosixHost::cursorHidingChanged(bool hidden) { rememberCursorHidden(hidden); }

bool PosixHost::localScreen() const { return !setup_.board && isTerminal(setup_.outFd); }

}  // namespace gag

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

#include "host/closing_notice.h"
#include "host/door_output.h"
#include "host/posix/fatal_signals.h"
#include "host/posix/monotonic_clock.h"
#include "host/posix/stop_signals.h"
#include "host/run_limits.h"
#include "launch/message.h"
#include "launch/terminal_type.h"

namespace gag {

namespace {

using Millis = int64_t;

// Lines read between two looks at the stop signals and limits: a joke file of gigabytes takes
// seconds to read, with no wait in between to let the signals in.
constexpr int kLinesPerStopCheck = 4096;

// How long a last write may wait for a caller who has stopped reading.
constexpr Millis kFinalFlushMs = 2000;
// How long a one-door board waits for the client's window size and terminal type.
constexpr Millis kTerminalReportWaitMs = 500;

bool isTerminal(int fd) { return isatty(fd) == 1; }

}  // namespace

PosixHost::PosixHost(DoorSetup setup, RunLog* log)
    : PacedHost(std::move(setup)), screen_(setup_.outFd), log_(log) {
  installStopSignals();
  startedAt_ = lastInputAt_ = nowMs();
  if (!setup_.recordPath.empty()) {
    std::string error;
    // The caller's rows as known now: a pty's size; a telnet client's comes too late for it.
    recorder_ = SessionRecorder::open(setup_.recordPath, std::time(nullptr), startedAt_, &error,
                                      screen_.rows());
    if (!recorder_) {
      // Said before the terminal goes raw, and before anything is drawn.
      tellSysop(sysopMessage("cannot record to " + setup_.recordPath + ": " + error));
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
  uninstallStopSignals();
}

int PosixHost::run(const std::function<int(HostServices&)>& door) {
  if (recordFailed_) return 2;
  try {
    checkStops();  // no time left: nothing is drawn before the notice
    if (telnet_) awaitTerminalReports();
    door(*this);
    // The door leaves the cursor on row 2; a local shell prompt, or what a one-door
    // board's caller sees once the call ends, goes below everything drawn instead of
    // over the joke.
    const bool localTerminal = isTerminal(setup_.outFd);
    if (!setup_.board && lowestRow_ > 0 && (localTerminal || setup_.socket)) {
      leaveScreen(localTerminal);
    }
    flushUntil(nowMs() + kFinalFlushMs);
  } catch (const SessionEnded& end) {
    endReason_ = end.reason();
    endSession(end.reason());
  }
  terminal_.restore();
  return 0;
}

void PosixHost::awaitTerminalReports() {
  // The first screen needs the caller's rows and character set. A client
  // answers within a round trip; one that never does costs this wait once.
  const Millis until = nowMs() + kTerminalReportWaitMs;
  while (telnet_->awaitingTerminal() && nowMs() < until) {
    if (!wire_.empty()) flush();  // the requests, and answers to the client's own
    checkStops();
    pumpInput(until - nowMs());
  }
  const EncoderOptions encoding = encodingForTerminal(setup_, telnet_->terminalType());
  if (encoding.utf8 != encoder_.options().utf8) encoder_ = OutputEncoder(encoding);
}

// Never on the caller's screen: the run log routes it where the sysop looks.
void PosixHost::tellSysop(const std::string& message) {
  if (log_ != nullptr) {
    log_->report(message);
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

void PosixHost::endSession(EndReason reason) {
  // A hang-up leaves nobody to tell, except on a local terminal, which a SIGHUP may have
  // reached while it is still there: the shell gets it back tidy, or the writes fail at once.
  const bool localTerminal = !setup_.board && isTerminal(setup_.outFd);
  if (!localTerminal && (callerGone_ || reason == EndReason::kHangUp)) return;
  callerGone_ = false;
  // Output still waiting when a limit ran out: the caller had stopped reading.
  const bool callerReads = wire_.empty();
  // One budget for every last write: a caller who stops reading costs the door that much at
  // most, beside a notice held for one who reads.
  const Millis giveUpAt = nowMs() + kFinalFlushMs;
  try {
    if (const char* notice = closingNoticeText(reason, nextStopAfter(setup_))) {
      emit("\x1b[0m");
      hostGotoXY(1, static_cast<int16_t>(closingNoticeRow(lowestRow_, hostScreenRows())));
      emit("\x1b[2K");
      emit(notice);
      if (!flushUntil(giveUpAt)) return;
      if (callerReads) holdNotice();
    }
    if (lowestRow_ > 0) leaveScreen(localTerminal);
    flushUntil(giveUpAt);
  } catch (const SessionEnded&) {
  }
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

void PosixHost::leaveScreen(bool mayScroll) {
  const int16_t rows = hostScreenRows();
  const int16_t lowest = std::min(lowestRow_, rows);
  emit("\x1b[0m");
  hostGotoXY(1, lowest);
  if (lowest < rows || mayScroll) emit("\n");
}

void PosixHost::emit(std::string_view bytes) {
  if (recorder_) recorder_->take(bytes);
  encoder_.append(bytes);
  toWire(encoder_.pending());
  encoder_.clear();
}

void PosixHost::toWire(std::string_view bytes) {
  if (telnet_) {
    telnet_->send(bytes);
  } else {
    wire_ += bytes;
  }
}

TextHandle PosixHost::hostOpenText(const char* path, const char* /*mode*/) {
  int error = 0;
  auto reader = TextReader::open(path, &error, setup_.jokeCharset, &separatorIndex_);
  if (!reader) {
    if (!reportedOpenFailure_) {
      tellSysop(sysopMessage(
          std::string("cannot read the joke file ") + path + ": " +
          (error == TextReader::kNotRegularFile ? "not a regular file" : std::strerror(error))));
    }
    reportedOpenFailure_ = true;
    return kNoTextFile;
  }
  const TextHandle handle = nextFile_++;
  files_[handle] = std::move(reader);
  return handle;
}

char* PosixHost::hostReadLine(char* buffer, int16_t size, TextHandle file) {
  if (++linesSinceStopCheck_ == kLinesPerStopCheck) {
    linesSinceStopCheck_ = 0;
    takeStopSignals();
    checkStops();
  }
  if (lastReader_ == nullptr || file != lastFile_) {
    const auto found = files_.find(file);
    if (found == files_.end()) return nullptr;
    lastFile_ = file;
    lastReader_ = found->second.get();
  }
  return lastReader_->readLine(buffer, size);
}

int32_t PosixHost::hostSkipToSeparator(char* buffer, int16_t size, TextHandle file, int32_t limit,
                                       bool atLineStart) {
  const auto found = files_.find(file);
  if (found == files_.end()) return 0;
  return found->second->skipToSeparator(buffer, size, limit, atLineStart);
}

void PosixHost::hostCloseText(TextHandle file) {
  if (file == lastFile_) lastReader_ = nullptr;
  files_.erase(file);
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
    if (const auto window = telnet_->window()) setCallerRows(window->rows);
  } else {
    data.assign(bytes, static_cast<size_t>(n));
  }
  if (!data.empty()) {
    keys_.feed(data);
    lastInputAt_ = nowMs();
  }
}

void PosixHost::flush() {
  while (!flushUntil(nextLimitAt())) checkStops();
}

void PosixHost::recordUntil(Millis until) {
  // A recording waits no longer than a caller's last notice would.
  recorder_->flush(nowMs(), std::min(until, nowMs() + kFinalFlushMs));
  if (!recorder_->stopReason().empty()) {
    tellSysop(sysopMessage("the recording to " + setup_.recordPath + " stopped: " +
                           recorder_->stopReason() + "; it ends at its last whole event"));
    recorder_.reset();
  }
}

bool PosixHost::flushUntil(Millis until) {
  if (recorder_) recordUntil(until);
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

}  // namespace gag

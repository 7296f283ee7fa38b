#include "host/paced_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

#include "door/settings.h"
#include "host/caller_limits.h"
#include "host/file_io.h"
#include "host/print_format.h"
#include "launch/sysop_message.h"
#include "wire/charset.h"
#include "wire/code_page.h"

namespace gag {
namespace {

// splitmix64's finaliser: every input bit reaches every output bit.
uint64_t mixBits(uint64_t x) {
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
  return x ^ (x >> 31);
}

}  // namespace

PacedHost::PacedHost(DoorSetup setup, SysopReport* sysop)
    : setup_(std::move(setup)), encoder_(setup_.encoding), sysop_(sysop) {
  if (setup_.plainText) plain_.emplace(encoder_.options().charset());
  for (const ScreenQuestion& question : setup_.screenQuestions) {
    screenAsked_.push_back(question.source);
  }
}

void PacedHost::emit(std::string_view bytes) {
  if (!plain_) {
    emitShown(bytes);
    return;
  }
  std::string shown;
  plain_->append(bytes, shown);
  if (!shown.empty()) emitShown(shown);
}

void PacedHost::endPlainLine() {
  std::string shown;
  plain_->endLine(shown);
  if (!shown.empty()) emitShown(shown);
}

void PacedHost::emitShown(std::string_view bytes) {
  encoder_.append(bytes);
  if (recorder_) {
    // What the caller was sent, as its terminal reads it: a code page's '?' and fallbacks too.
    const EncoderOptions& caller = encoder_.options();
    if (caller.utf8) {
      recorder_->take(encoder_.pending());
    } else {
      std::string seen;
      appendCodePageAsUtf8(caller.codePage, encoder_.pending(), seen);
      recorder_->take(seen);
    }
  }
  toWire(encoder_.pending());
  encoder_.clear();
}

void PacedHost::toWire(std::string_view bytes) {
  if (telnet_) {
    telnet_->send(bytes);
  } else {
    wire_ += bytes;
  }
}

bool PacedHost::flushUntil(Millis until) {
  if (!firstWriteAt_ && !wire_.empty()) beforeFirstWrite();
  clearAt_ = kNoClear;  // the clear may be on its way now: nothing goes before it any more
  if (recorder_) recordUntil(until);
  return writeUntil(until);
}

void PacedHost::beforeFirstWrite() {
  if (setup_.dropTypeAhead) {
    // Everything the channel holds now came before the door said anything. Bounded, so a flood
    // cannot keep the door from starting; what comes later is judged by when it came.
    constexpr int kMostReads = 64;
    for (int read = 0; read < kMostReads; ++read) {
      const uint64_t before = inputTakes_;
      pumpInput(0);
      if (inputTakes_ == before) break;
    }
    keys_.dropWaiting();
  }
  firstWriteAt_ = nowMs();
}

bool PacedHost::inTypeAhead() const { return setup_.dropTypeAhead && !firstWriteAt_; }

void PacedHost::recordUntil(Millis until) {
  // A recording waits no longer than a caller's last notice would.
  recorder_->flush(nowMs(), std::min(until, nowMs() + kFinalFlushMs));
  if (!recorder_->stopReason().empty()) {
    tellSysop(sysopMessage("the recording to " + setup_.recordPath + " stopped: " +
                           recorder_->stopReason() + "; it ends at its last whole event"));
    recorder_.reset();
  }
}

bool PacedHost::startRecording(const std::string& path, std::unique_ptr<RecordFile> file,
                               std::string error, int rows) {
  if (file) recorder_ = SessionRecorder::open(std::move(file), std::time(nullptr), startedAt_,
                                              &error, rows);
  if (recorder_) return true;
  tellSysop(sysopMessage("cannot record to " + path + ": " + error));
  return false;
}

// Never on the caller's screen: the report routes it where the sysop looks.
void PacedHost::tellSysop(const std::string& message) {
  if (sysop_ != nullptr) {
    sysop_->report(message);
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

void PacedHost::hostPrint(const char* format, const char* argument) {
  // The door's own texts are CP437, the PC's; the joke text it hands over is UTF-8 already.
  // The buffers are kept from call to call, so a frame of the animation allocates nothing.
  const auto print = [&](std::string_view text) {
    if (!colours_) {
      emit(text);
      return;
    }
    spelt_.clear();
    colours_->append(text, spelt_);
    emit(spelt_);
  };
  emitFormatted(format, argument, [&](std::string_view piece) {
    if (argument != nullptr && piece.data() == argument) {
      print(piece);
      return;
    }
    printed_.clear();
    appendCp437AsUtf8(printed_, piece);
    // The screen is cleared once, by the banner: a question about the joke's clusters may be
    // written just before it, where it will not be seen for long.
    if (!probed_ && clearAt_ == kNoClear && piece.find('\f') != piece.npos) clearAt_ = wire_.size();
    print(printed_);
  });
}

std::size_t PacedHost::hostTextColumns(const char* text) {
  return static_cast<std::size_t>(textColumns(encoder_.options().charset(), text));
}

void PacedHost::hostGotoXY(int16_t column, int16_t row) {
  // ANSI counts from 1 and has no negative rows; the row otherwise goes out
  // as given, below the screen or not.
  const int c = std::max<int>(column, 1), r = std::max<int>(row, 1);
  lowestRow_ = static_cast<int16_t>(std::max(r, static_cast<int>(lowestRow_)));
  if (plain_) {
    plain_->moveTo(c, r);
    return;
  }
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

void PacedHost::flush() {
  while (!flushUntil(nextLimitAt())) checkStops();
}

void PacedHost::lookUpFromWork() {
  // A zero wait for input lets the stop signals in and notices a caller who hung up, as a pause
  // would; the clock keeps the look's own cost out of a fast pass over the file.
  const Millis now = nowMs();
  if (now < nextLookUpAt_) return;
  nextLookUpAt_ = now + kWorkSliceMs;
  pumpInput(0);
  checkStops();
}

void PacedHost::takeKeys(std::string_view keys) {
  ++inputTakes_;
  std::string scanned;
  if (questions_.waiting()) {
    scanned.assign(keys);
    const std::size_t reportAt = questions_.scan(scanned);
    keys = scanned;
    if (reportAt != std::string::npos && setup_.dropTypeAhead) {
      // The terminal answers in turn: what it sent before its report was typed before it had
      // read the door's first bytes, the question among them, so it is the board's too (a
      // listen-mode board's leftovers that crossed the door's first write). The door has not
      // polled yet: everything waiting came in since that write.
      keys_.feed(keys.substr(0, reportAt));
      keys_.dropWaiting();
      keys.remove_prefix(reportAt);
    }
  }
  if (keys.empty()) return;
  keys_.feed(keys);
  // Fed all the same, so that the LF of a CR LF the board left does not become an Enter.
  if (inTypeAhead()) keys_.dropWaiting();
  lastInputAt_ = nowMs();
}

int8_t PacedHost::hostPollKey() {
  polledSincePause_ = true;
  return keys_.poll();
}

// The codec's Enter is the door's Enter: the wire layer cannot see the door's interface.
static_assert(kEnterCode == kEnterKey);

int16_t PacedHost::hostConvertKey(int16_t key) { return convertKey(key); }

void PacedHost::hostAfterBanner(uint8_t /*value*/) {}

const char* PacedHost::hostDirectory() { return setup_.directory.c_str(); }

int32_t PacedHost::hostClock() {
  // The door seeds its draw with the clock's low 16 bits. Whole seconds alone gave every run
  // started in the same second the same joke: nodes entering together, a caller back within a
  // second. The sub-second time, the process and the node are mixed into those bits.
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds);
  const uint64_t mixed = mixBits(static_cast<uint64_t>(nanos.count()) ^
                                 (static_cast<uint64_t>(processId()) << 30) ^
                                 (static_cast<uint64_t>(static_cast<uint32_t>(setup_.node.value_or(0))) << 50));
  return static_cast<int32_t>((static_cast<uint64_t>(seconds.count()) & ~uint64_t{0xffff}) |
                              (mixed & 0xffff));
}

void PacedHost::hostSeedRandom(uint16_t seed) { generator_.seed(seed); }

int16_t PacedHost::hostRandom() { return generator_.next(); }

PacedHost::Millis PacedHost::nextLimitAt() const {
  return gag::nextLimitAt(setup_, startedAt_, lastInputAt_);
}

}  // namespace gag

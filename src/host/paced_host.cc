#include "host/paced_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

#include "door/settings.h"
#include "host/caller_limits.h"
#include "host/closing_notice.h"
#include "host/file_io.h"
#include "host/print_format.h"
#include "launch/sysop_message.h"
#include "launch/terminal_type.h"
#include "wire/charset.h"
#include "wire/joke_piece.h"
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

void PacedHost::doEndWork(const EndWork& atEnd, StopClock& clock) {
  if (!atEnd) return;
  EndBudget budget(clock, endBudgetUntil_);
  atEnd(budget);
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

int16_t PacedHost::hostRecentJokes(const char* path, int16_t count, int16_t* jokes,
                                   int16_t room) {
  if (seen_ == nullptr) return 0;
  const std::vector<int> recent = seen_->recent(path, count);
  int16_t n = 0;
  for (; n < room && static_cast<size_t>(n) < recent.size(); ++n) {
    jokes[n] = static_cast<int16_t>(recent[static_cast<size_t>(n)]);
  }
  return n;
}

TextHandle PacedHost::hostOpenText(const char* path, const char* /*mode*/) {
  int error = 0;
  auto reader = TextReader::open(path, &error, setup_.jokeCharset, &separatorIndex_,
                                 &encoder_.options());
  if (!reader) {
    // The sysop's report keeps it off a local caller's screen until the screen is restored.
    if (!reportedOpenFailure_) {
      const std::string opened(path);
      const bool jokeFile =
          !setup_.jokeFileShown.empty() && opened == setup_.directory + kJokeFileName;
      const std::string shown = jokeFile ? setup_.jokeFileShown : setup_.naming.shownPath(opened);
      tellSysop(sysopMessage("cannot read the joke file " + shown + ": " +
                             TextReader::openErrorText(error)));
    }
    reportedOpenFailure_ = true;
    return kNoTextFile;
  }
  // A file of gigabytes takes seconds to read through, with no pause to let the world in.
  reader->setBeforeRead([this] { lookUpFromWork(); });
  const TextHandle handle = nextFile_++;
  files_[handle] = std::move(reader);
  return handle;
}

char* PacedHost::hostReadLine(char* buffer, int16_t size, TextHandle file) {
  pieceRead();
  if (lastReader_ == nullptr || file != lastFile_) {
    const auto found = files_.find(file);
    if (found == files_.end()) return nullptr;
    lastFile_ = file;
    lastReader_ = found->second.get();
  }
  return lastReader_->readLine(buffer, size, kPieceBytes);
}

int32_t PacedHost::hostSkipToSeparator(char* buffer, int16_t size, TextHandle file, int32_t limit,
                                       bool atLineStart) {
  const auto found = files_.find(file);
  if (found == files_.end()) return 0;
  return skipToJoke(*found->second, buffer, size, limit, atLineStart);
}

void PacedHost::hostCloseText(TextHandle file) {
  if (file == lastFile_) lastReader_ = nullptr;
  files_.erase(file);
}

void PacedHost::hostSeedRandom(uint16_t seed) { generator_.seed(seed); }

int16_t PacedHost::hostRandom() { return generator_.next(); }

PacedHost::Millis PacedHost::nextLimitAt() const {
  return gag::nextLimitAt(setup_, startedAt_, lastInputAt_);
}

CallerScreen PacedHost::callerScreen() const {
  ScreenReports reports;
  if (telnet_) {
    if (const auto window = telnet_->window()) reports.telnet = {window->rows, window->columns};
  }
  reports.terminal = terminalExtent();
  reports.dropFileRows = setup_.pageLength;
  if (const auto report = questions_.answer(CursorQuestion::kSize)) {
    reports.cursorReport = {report->row, report->column};
  }
  return chooseScreen(reports, screenAsked_);
}

bool PacedHost::asks(ScreenSource source) const {
  return std::find(screenAsked_.begin(), screenAsked_.end(), source) != screenAsked_.end();
}

void PacedHost::ask(CursorQuestion question) {
  const std::string_view text = questions_.ask(question);
  if (question == CursorQuestion::kSize) {
    emit(text);
  } else {
    // Its bytes are the question itself, not text for the encoder to make the caller's: they
    // go as they are, and the door's first screen clears what they show.
    toWire(text);
  }
}

void PacedHost::learnScreen() {
  // A client answers within a round trip; one that never does costs this wait once. The cursor
  // is asked about only once the client will not tell its window (it refused, or said nothing
  // for half the wait), and only where nothing else tells the rows; the character set only
  // once its terminal type is known, or will not be, and only when that name leaves it open.
  const Millis start = nowMs();
  const Millis until = start + kTerminalReportWaitMs;
  const Millis askBy = start + kTerminalReportWaitMs / 2;
  const bool mayAnswer = asks(ScreenSource::kCursorReport);
  bool maySize = mayAnswer;
  bool mayCharset = setup_.askCharset;
  for (;;) {
    const Millis now = nowMs();
    if (maySize && !questions_.asked(CursorQuestion::kSize) &&
        (!telnet_ || !telnet_->awaitingWindow() || now >= askBy)) {
      if (callerScreen().rowsFrom != ScreenSource::kFallback) {
        maySize = false;
      } else {
        ask(CursorQuestion::kSize);
      }
    }
    if (mayCharset && !questions_.asked(CursorQuestion::kUtf8) &&
        (!telnet_ || !telnet_->awaitingTerminal() || now >= askBy)) {
      if (telnet_ && !terminalNameLeavesCharsetOpen(telnet_->terminalType())) {
        mayCharset = false;
      } else {
        ask(CursorQuestion::kUtf8);
      }
    }
    const bool askPending = (maySize && !questions_.asked(CursorQuestion::kSize)) ||
                            (mayCharset && !questions_.asked(CursorQuestion::kUtf8));
    const bool pending =
        (telnet_ && telnet_->awaitingTerminal()) || askPending || questions_.waiting();
    if (!pending || now >= until) break;
    if (!wire_.empty()) flush();  // the requests, and answers to the client's own
    checkStops();
    pumpInput(std::max<Millis>((askPending ? std::min(until, askBy) : until) - nowMs(), 0));
  }
  takeKeys(questions_.stop());
  // A terminal that left a question unanswered is asked nothing more (a late answer would be
  // taken for the next one's); any other that can answer may be, within what is left of this wait.
  reportWaitLeftMs_ = !questions_.allAnswered() || !(mayAnswer || mayCharset)
                          ? 0
                          : std::max<Millis>(until - nowMs(), 0);
  const std::string_view terminalType = telnet_ ? telnet_->terminalType() : std::string_view();
  const std::optional<CursorReport> utf8Answer = questions_.answer(CursorQuestion::kUtf8);
  const TerminalEncoding charset =
      encodingForTerminal(setup_, terminalType, questions_.asked(CursorQuestion::kUtf8),
                          utf8Answer ? utf8FromAnswer(*utf8Answer) : std::nullopt);
  if (charset.encoding.utf8 != encoder_.options().utf8) encoder_ = OutputEncoder(charset.encoding);
  if (plain_) plain_->setCharset(encoder_.options().charset());
  if (recorder_) {
    recorder_->resize(hostScreenRows(),
                      terminalType.empty() ? std::string_view(setup_.localTerminal) : terminalType);
  }
  if (sysop_ != nullptr) sysop_->setScreen(callerScreen(), describeCharsetLearnt(charset));
  // A terminal known by name as a desktop emulator's may run dark on light, or not brighten
  // bold: the door's colours are spelt out for it. BBS terminals and ones the door does not
  // know get its bytes as they are.
  if (!plain_ && (terminalTakesUtf8(terminalType).value_or(false) ||
                  terminalTakesUtf8(setup_.localTerminal).value_or(false))) {
    colours_.emplace();
  }
  // Terminals the door knows by name (the caller's client's, or a local terminal's TERM), and
  // any that answered a question, take the cursor back when asked; the block cursor would
  // otherwise sit on the block all run.
  if (!plain_ && (terminalTakesUtf8(terminalType).has_value() ||
                  terminalTakesUtf8(setup_.localTerminal).has_value() ||
                  questions_.anyAnswered())) {
    cursorHidingChanged(true);
    emit(kHideCursor);
    cursorHidden_ = true;
  }
}

int32_t PacedHost::skipToJoke(TextReader& reader, char* buffer, int16_t size, int32_t limit,
                              bool atLineStart) {
  const int32_t found = reader.skipToSeparator(buffer, size, limit, atLineStart, kPieceBytes);
  if (found != limit || limit == INT32_MAX || probed_) return found;
  if (!mayAskClusterCounting()) {
    // Nothing decoded for a run that would not ask: up to 48 KiB of heap otherwise.
    probed_ = true;
    return found;
  }
  // The joke's first rows are in the reader's buffer already; a joke longer than what the last
  // read brought is looked at as far as it goes.
  std::string_view ahead = reader.ahead().substr(0, kProbeLookBytes);
  if (!HostServices::endsLine(buffer)) {  // the rest of the separator's line first
    const std::size_t end = ahead.find('\n');
    ahead.remove_prefix(end == ahead.npos ? ahead.size() : end + 1);
  }
  const JokeCharset charset = reader.charset();
  learnClusterCounting(decodeJokeText(charset, ahead));
  return found;
}

bool PacedHost::mayAskClusterCounting() const {
  // Only the client's own terminal, reached through no board that might draw it its own way,
  // and only while the clear that will wipe the question is still to be sent.
  return setup_.askClusterColumns && !plain_ && encoder_.options().utf8 && clearAt_ != kNoClear &&
         reportWaitLeftMs_ > 0;
}

void PacedHost::learnClusterCounting(const std::string& joke) {
  probed_ = true;
  if (!mayAskClusterCounting()) return;
  ClusterProbe probe;
  for (std::size_t at = 0; at < joke.size();) {
    std::size_t end = joke.find('\n', at);
    if (end == joke.npos) end = joke.size();
    if (joke[at] == '_') break;  // the next joke's separator
    probe.look(std::string_view(joke).substr(at, end - at));
    at = end + 1;
  }
  if (probe.size() == 0) return;
  // Put beside the screen questions, through the telnet codec like any other bytes, and moved
  // in front of the clear.
  for (std::size_t i = 0; i < probe.size(); ++i) questions_.ask(CursorQuestion::kClusterColumns);
  const std::size_t before = wire_.size();
  toWire(probe.request());
  std::rotate(wire_.begin() + static_cast<std::ptrdiff_t>(clearAt_),
              wire_.begin() + static_cast<std::ptrdiff_t>(before), wire_.end());
  const Millis until = nowMs() + reportWaitLeftMs_;
  reportWaitLeftMs_ = 0;
  flushUntil(until);
  while (questions_.waiting() && nowMs() < until) {
    checkStops();
    pumpInput(std::max<Millis>(until - nowMs(), 0));
    if (!wire_.empty()) flushUntil(until);
  }
  // Answers that come later are still taken out of the keys, but the layout is settled now.
  if (!questions_.waiting()) takeKeys(questions_.stop());
  encoder_.setCounting(probe.learnt(questions_.answers(CursorQuestion::kClusterColumns),
                                    encoder_.options().counting));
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
    if (const char* notice = closingNoticeText(reason, nextStopAfter(setup_)); notice && plain_) {
      // A line of its own under everything written.
      endPlainLine();
      emit(notice);
      endPlainLine();
      if (!flushUntil(giveUpAt)) return;
      if (callerReads) holdNotice();
    } else if (notice != nullptr) {
      emit("\x1b[0m");
      // Before anything is drawn the screen is still the board's: the notice gets a clear one
      // rather than a row of the board's menu.
      if (lowestRow_ == 0) emit("\x0c");
      hostGotoXY(1, static_cast<int16_t>(closingNoticeRow(lowestRow_, hostScreenRows())));
      emit("\x1b[2K");
      emit(notice);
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

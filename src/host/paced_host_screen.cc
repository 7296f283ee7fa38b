#include "host/paced_host.h"

#include <algorithm>
#include <optional>
#include <string>

#include "launch/terminal_type.h"
#include "wire/charset.h"

// What the host learns of the caller's screen before the door draws: the telnet client's reports,
// the cursor questions and their answers, the character set and the way clusters are counted.

namespace gag {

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

}  // namespace gag

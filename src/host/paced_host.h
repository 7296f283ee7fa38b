// What every platform's real host does the same way: the door's text on its
// way to the caller (and into the recording), the cursor, pauses on a
// timetable with the caller's keys taken in between, the clock and the
// generator, and the one budget the end of a run gets. A platform supplies
// the clock, the writing, the waiting for input and what stops a run.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/host_services.h"
#include "door/random.h"
#include "host/caller_screen.h"
#include "host/end_budget.h"
#include "host/end_reason.h"
#include "host/pause_schedule.h"
#include "host/seen_memory.h"
#include "host/separator_index.h"
#include "host/session_recorder.h"
#include "host/text_reader.h"
#include "host/sysop_report.h"
#include "host/text_reader.h"
#include "launch/door_setup.h"
#include "wire/cluster_probe.h"
#include "wire/cursor_questions.h"
#include "wire/explicit_colours.h"
#include "wire/key_input.h"
#include "wire/output_encoder.h"
#include "wire/plain_rendition.h"
#include "wire/telnet_codec.h"

namespace gag {

class PacedHost : public HostServices {
 public:
  /// The door, run against a host.
  using Door = std::function<int(HostServices&)>;
  /// What the run routine does once the door is done and the caller's screen is left: given
  /// what is left of the run's end budget, and no wait at all once a stop came.
  using EndWork = std::function<void(EndBudget&)>;

  /// Runs `door` against this host, ends the session however it ends, does `atEnd` within the
  /// end budget, and gives the exit status: 0, or 2 for a run refused before anything was drawn
  /// (then `atEnd` does not run).
  virtual int run(const Door& door, const EndWork& atEnd) = 0;
  /// Why the host ended the last run; nullopt when the door returned (Enter, usage).
  std::optional<EndReason> endReason() const { return endReason_; }
  /// The terminal type the caller's telnet client named (TTYPE), or empty.
  std::string terminalType() const { return telnet_ ? telnet_->terminalType() : std::string(); }
  /// What the draw leaves out: the jokes `memory` says the caller saw last (--seen).
  void setSeenMemory(SeenMemory* memory) { seen_ = memory; }
  int16_t hostRecentJokes(const char* path, int16_t count, int16_t* jokes,
                          int16_t room) override;

  void hostPrint(const char* format, const char* argument) override;
  std::size_t hostTextColumns(const char* text) override;
  void hostGotoXY(int16_t column, int16_t row) override;
  void hostDelay(int32_t count) override;
  int8_t hostPollKey() override;
  int16_t hostConvertKey(int16_t key) override;
  void hostAfterBanner(uint8_t value) override;
  const char* hostDirectory() override;
  int32_t hostClock() override;
  void hostSeedRandom(uint16_t seed) override;
  int16_t hostRandom() override;
  /// Whether the caller's terminal takes plain text only (DoorSetup::plainText).
  bool hostPlainText() override { return plain_.has_value(); }
  /// The joke file, read the same way on every platform: a regular file only, the separators
  /// a count of the jokes found kept for the read that shows one (separator_index.h).
  TextHandle hostOpenText(const char* path, const char* mode) override;
  char* hostReadLine(char* buffer, int16_t size, TextHandle file) override;
  int32_t hostSkipToSeparator(char* buffer, int16_t size, TextHandle file, int32_t limit,
                              bool atLineStart) override;
  void hostCloseText(TextHandle file) override;
  /// The caller's rows and columns, from the best side that knows them (chooseScreen).
  int16_t hostScreenRows() override { return callerScreen().rows; }
  int16_t hostScreenColumns() override { return callerScreen().columns; }

  /// The caller's screen as known now, and where each half of it was learnt.
  CallerScreen callerScreen() const;

 protected:
  using Millis = int64_t;
  /// `sysop`, when given, takes the run's messages for the sysop; else they go to stderr.
  PacedHost(DoorSetup setup, SysopReport* sysop);

  /// The platform's monotonic clock in milliseconds; every deadline is measured on it.
  virtual Millis nowMs() const = 0;
  /// Takes bytes as the door printed them, on their way to the caller and into the recording;
  /// for a plain-text caller, what of them such a terminal shows.
  void emit(std::string_view bytes);
  /// Writes everything pending; gives up (and throws) when the caller is gone or a limit is up.
  void flush();
  /// Records what was sent since the last write, then writes what it can to the caller until
  /// `until`; true when nothing is left.
  bool flushUntil(Millis until);
  /// Takes keys the caller typed, decoded from the channel; those the board left behind
  /// (type-ahead) go no further.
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
  /// Writes what it can to the caller until `until`; true when nothing is left.
  virtual bool writeUntil(Millis until) = 0;
  /// Keeps a notice on the screen for a while; a key, a stop or a hang-up cuts it short.
  virtual void holdNotice() = 0;
  /// Whether the caller's screen is the local terminal or console the door was started on.
  virtual bool localScreen() const = 0;
  /// The size of the terminal, pty or console the door writes to; zeros when it is none.
  virtual ScreenExtent terminalExtent() const = 0;

  /// Starts the recording to `file` (nullptr: it could not be opened, `error` says why) for a
  /// screen of `rows` rows; false, the sysop told, when it cannot start: the run is refused.
  bool startRecording(const std::string& path, std::unique_ptr<RecordFile> file,
                      std::string error, int rows);
  /// Says `message` to the sysop: to the run's report, or standard error without one.
  void tellSysop(const std::string& message);
  /// The door is done: the end budget starts now.
  void startEndBudget() { endBudgetUntil_ = nowMs() + kFinalFlushMs; }
  /// Learns what the first screen needs, in one brief wait: the window size and terminal type
  /// the telnet codec asked for, and, when nothing else tells the caller's rows, where the
  /// caller's cursor stops; where the setup lets it and the name does not settle it, whether
  /// the terminal decodes UTF-8. Takes the character set the name or the answer calls for, and
  /// hides the cursor on a terminal known to take it back.
  void learnScreen();
  /// Shows the cursor again if learnScreen hid it; on every way out.
  void showCursor();
  /// Told before the cursor is hidden and after it is shown again, for a platform whose last
  /// resort (a fatal signal) must show it too.
  virtual void cursorHidingChanged(bool /*hidden*/) {}
  /// Ends a run the door did not end itself: a notice where the caller can read it, then the
  /// screen left tidy; nothing when nobody is left to see it. The end budget starts.
  void endSession(EndReason reason);
  /// Does the run routine's end work with what is left of the end budget on `clock`.
  void doEndWork(const EndWork& atEnd, StopClock& clock);
  /// Plain attributes and the cursor at column 1 under everything drawn; on the screen's last
  /// row the line end that gets there goes out only when `mayScroll`.
  void leaveScreen(bool mayScroll);
  /// When the idle or time limit next runs out.
  Millis nextLimitAt() const;

  /// How long the last writes, and after them the end work, may wait, together, for a caller
  /// who has stopped reading or a file that takes nothing.
  static constexpr Millis kFinalFlushMs = kEndBudgetMs;
  /// How long a run waits for the client's window size and terminal type and for the cursor's
  /// report, together.
  static constexpr Millis kTerminalReportWaitMs = 500;
  /// How much of the chosen joke's file bytes the question about its clusters looks at.
  static constexpr std::size_t kProbeLookBytes = 16 * 1024;

  DoorSetup setup_;
  OutputEncoder encoder_;
  std::string wire_;  // bytes for the caller, after every translation
  std::unique_ptr<TelnetCodec> telnet_;
  KeyInput keys_;
  Millis startedAt_ = 0;
  Millis lastInputAt_ = 0;
  int16_t lowestRow_ = 0;  // the lowest row the door placed the cursor on
  bool callerGone_ = false;
  Millis endBudgetUntil_ = 0;  // when the last writes and the end work give up
  std::optional<EndReason> endReason_;
  std::unique_ptr<SessionRecorder> recorder_;  // --record: what the caller was sent
  // What a count of the jokes learnt of the file, so the read that shows one starts near it.
  // Made with the first reader: its 6 KiB of marks inline would spread what every animation
  // frame reads over three pages instead of one.
  std::unique_ptr<SeparatorIndex> separatorIndex_;
  std::optional<PlainRendition> plain_;        // a caller without ANSI: text alone
  std::optional<ExplicitColours> colours_;     // a terminal known by name: colours spelt out

 private:
  /// Passes over lines of the joke file `reader` as hostSkipToSeparator does; once the chosen
  /// joke is found (the `limit`-th separator, short of all of them) and holds a cluster that
  /// terminals give different columns, asks a UTF-8 caller's own terminal how it draws that, in
  /// what is left of learnScreen's wait, and counts columns as it does from then on.
  int32_t skipToJoke(TextReader& reader, char* buffer, int16_t size, int32_t limit,
                     bool atLineStart);
  /// Asks the caller's terminal how it draws the disputed clusters of `joke` (UTF-8, from the
  /// chosen joke's first line on), once a run, where the screen is about to be cleared.
  void learnClusterCounting(const std::string& joke);
  /// Whether this run may still ask the caller's terminal how it draws clusters.
  bool mayAskClusterCounting() const;

  std::string printed_;  // hostPrint's text in UTF-8, kept for its capacity
  std::string spelt_;    // the same with the caller's colours spelt out, likewise
  bool probed_ = false;  // the joke was looked at; never twice a run
  Millis reportWaitLeftMs_ = 0;  // what learnScreen's wait left, for a terminal that may answer
  static constexpr std::size_t kNoClear = SIZE_MAX;
  std::size_t clearAt_ = kNoClear;  // where in wire_ the door's first clear of the screen waits
  CursorQuestions questions_;  // their answers may still come among the caller's keys
  bool cursorHidden_ = false;
  std::vector<ScreenSource> screenAsked_;  // the plan's questions about the screen, in order
  /// Whether the plan asks `source` about the caller's screen.
  bool asks(ScreenSource source) const;
  /// Writes the recording's pending event; a recording that fails or stalls stops here.
  void recordUntil(Millis until);
  /// Before the first byte goes to the caller: takes in, and so drops, the keys already there.
  void beforeFirstWrite();
  /// Whether keys taken now are the board's type-ahead.
  bool inTypeAhead() const;
  /// Bytes for the caller, through the telnet codec when there is one.
  void toWire(std::string_view bytes);
  /// Puts `question` to the caller's terminal, beside the door's own output.
  void ask(CursorQuestion question);
  /// Takes bytes as the caller's terminal is to show them: encoded, recorded and sent.
  void emitShown(std::string_view bytes);
  /// A plain-text caller's line written last is ended, if anything stands on it.
  void endPlainLine();

  std::map<TextHandle, std::unique_ptr<TextReader>> files_;
  TextHandle nextFile_ = 1;
  // The file read from last: the door reads a file line after line, and a map lookup per line
  // took a tenth of the time of reading the file.
  TextHandle lastFile_ = kNoTextFile;
  TextReader* lastReader_ = nullptr;
  bool reportedOpenFailure_ = false;

  SysopReport* sysop_ = nullptr;
  SeenMemory* seen_ = nullptr;
  PauseSchedule pauses_;
  Millis nextLookUpAt_ = 0;
  int piecesSinceLookUp_ = 0;
  bool polledSincePause_ = false;  // the animation polls after every pause; the fade never does
  std::optional<Millis> firstWriteAt_;  // when the first byte went to the caller
  uint64_t inputTakes_ = 0;             // reads of the caller's input taken so far
  LinearCongruential generator_;
};

}  // namespace gag

// An in-memory host for the door's tests: files given as strings, keys
// scripted to arrive after a number of polls, pauses recorded and never slept,
// and one ordered transcript of every call so a whole run is checked at once.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "door/host_services.h"
#include "door/random.h"
#include "text_checks.h"

namespace gag::test {

/// Thrown when a run polls more often than the test allowed: an animation nobody stops.
struct PollLimitReached : std::runtime_error {
  PollLimitReached() : std::runtime_error("poll limit reached") {}
};

class RecordingHost : public HostServices {
 public:
  /// Makes `contents` readable at `path`.
  void addFile(std::string path, std::string contents);
  /// The key `key` arrives once `polls` earlier polls have found nothing.
  void pressKeyAfterPolls(int polls, int8_t key);
  /// Enter (13) arrives after `polls` empty polls.
  void pressEnterAfterPolls(int polls) { pressKeyAfterPolls(polls, 13); }
  void setClock(int32_t seconds) { clock_ = seconds; }
  void setDirectory(std::string directory) { directory_ = std::move(directory); }
  /// hostRandom returns these values first, then the generator's own.
  void scriptRandom(std::vector<int16_t> values);
  /// Polls after which PollLimitReached is thrown.
  void setPollLimit(int polls) { pollLimit_ = polls; }
  /// Whether the transcript lists the generator's calls and the directory lookup.
  void recordStartUp(bool on) { recordStartUp_ = on; }
  /// The caller's screen height hostScreenRows gives; not listed in the transcript.
  void setScreenRows(int16_t rows) { screenRows_ = rows; }
  /// The caller's screen width hostScreenColumns gives; not listed in the transcript.
  void setScreenColumns(int16_t columns) { screenColumns_ = columns; }
  /// What hostPlainText gives; not listed in the transcript.
  void setPlainText(bool plain) { plainText_ = plain; }

  /// Every call so far, one line each, in order.
  const std::vector<std::string>& transcript() const { return transcript_; }
  /// The bytes the caller would have been sent, with each "%s" filled in.
  const std::string& output() const { return output_; }
  /// Lines of the transcript that start with `prefix`.
  std::vector<std::string> callsStartingWith(std::string_view prefix) const;
  int openFiles() const { return static_cast<int>(open_.size()); }

  void hostPrint(const char* format, const char* argument) override;
  void hostGotoXY(int16_t column, int16_t row) override;
  void hostDelay(int32_t count) override;
  int8_t hostPollKey() override;
  int16_t hostConvertKey(int16_t key) override;
  TextHandle hostOpenText(const char* path, const char* mode) override;
  char* hostReadLine(char* buffer, int16_t size, TextHandle file) override;
  int32_t hostSkipToSeparator(char* buffer, int16_t size, TextHandle file, int32_t limit,
                              bool atLineStart) override;
  void hostCloseText(TextHandle file) override;
  void hostAfterBanner(uint8_t value) override;
  const char* hostDirectory() override;
  int32_t hostClock() override;
  void hostSeedRandom(uint16_t seed) override;
  int16_t hostRandom() override;
  int16_t hostScreenRows() override { return screenRows_; }
  int16_t hostScreenColumns() override { return screenColumns_; }
  bool hostPlainText() override { return plainText_; }

 private:
  struct OpenFile {
    std::string contents;
    size_t offset = 0;
  };
  void record(std::string line) { transcript_.push_back(std::move(line)); }

  std::vector<std::string> transcript_;
  bool plainText_ = false;
  std::string output_;
  std::map<std::string, std::string> files_;
  std::map<TextHandle, OpenFile> open_;
  TextHandle nextHandle_ = 1;
  struct ScriptedKey {
    int afterPolls;
    int8_t key;
  };
  std::deque<ScriptedKey> keys_;
  int polls_ = 0;
  int pollLimit_ = 100000;
  int32_t clock_ = 0;
  std::string directory_;
  std::deque<int16_t> scriptedRandom_;
  LinearCongruential generator_;
  bool recordStartUp_ = true;
  int16_t screenRows_ = kDefaultScreenRows;
  int16_t screenColumns_ = kDefaultScreenColumns;
};

/// The calls that draw the header: banner on row 1, block on row 2, cursor parked on the block.
const std::vector<std::string>& headerTranscript();

}  // namespace gag::test

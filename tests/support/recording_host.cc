/*
 * Plays the door's host from memory and notes its calls as lines of text, so a test can compare
 * what was called and in which order. Files, keys and random values are queued beforehand and used
 * up as the door asks for them. Printed text also gathers in output_ with its argument filled in,
 * while the transcript keeps format and argument apart. An open file is a handle with its own
 * offset, which reading and skipping both move.
 */
#include "recording_host.h"

#include <cstring>

namespace gag::test {

namespace {
std::string quoted(std::string_view bytes) { return "\"" + printable(bytes) + "\""; }
}  // namespace

const std::vector<std::string>& headerTranscript() {
  static const std::vector<std::string> calls = {
      "goto 1,1",
      R"(print "\x0c\e[40m\e[0;1;44m  \e[0;44mZorbin (TM)  Gag-spinner V1.0)"
      R"(                          Version Rel. 07/02/96  ")",
      "afterBanner 0",
      "goto 1,2",
      R"(print "\xdb")",
      "goto 1,2",
  };
  return calls;
}

void RecordingHost::addFile(std::string path, std::string contents) {
  files_[std::move(path)] = std::move(contents);
}

// The count runs from the previous key's delivery, not from the start: with polls 2, two polls
// return 0 and the third returns the key.
void RecordingHost::pressKeyAfterPolls(int polls, int8_t key) { keys_.push_back({polls, key}); }

void RecordingHost::scriptRandom(std::vector<int16_t> values) {
  scriptedRandom_.assign(values.begin(), values.end());
}

std::vector<std::string> RecordingHost::callsStartingWith(std::string_view prefix) const {
  std::vector<std::string> found;
  for (const auto& line : transcript_) {
    if (line.starts_with(prefix)) found.push_back(line);
  }
  return found;
}

void RecordingHost::hostPrint(const char* format, const char* argument) {
  std::string_view f(format);
  std::string text;
  // Only the first "%s" is filled in; other format sequences stay as they are. An argument with no
  // "%s" to take it is left out of the transcript too.
  if (const size_t at = f.find("%s"); argument != nullptr && at != f.npos) {
    text = std::string(f.substr(0, at)) + argument + std::string(f.substr(at + 2));
    record("print " + quoted(f) + " " + quoted(argument));
  } else {
    text = f;
    record("print " + quoted(f));
  }
  output_ += text;
}

void RecordingHost::hostGotoXY(int16_t column, int16_t row) {
  record("goto " + std::to_string(column) + "," + std::to_string(row));
}

void RecordingHost::hostDelay(int32_t count) { record("delay " + std::to_string(count)); }

int8_t RecordingHost::hostPollKey() {
  // Ends a door loop that would wait for a key for ever; the poll over the limit throws before it
  // is recorded.
  if (++polls_ > pollLimit_) throw PollLimitReached();
  int8_t key = 0;
  if (!keys_.empty() && keys_.front().afterPolls <= 0) {
    key = keys_.front().key;
    keys_.pop_front();
  } else if (!keys_.empty()) {
    --keys_.front().afterPolls;
  }
  record("poll " + std::to_string(key));
  return key;
}

int16_t RecordingHost::hostConvertKey(int16_t key) { return key; }

TextHandle RecordingHost::hostOpenText(const char* path, const char* mode) {
  const auto found = files_.find(path);
  TextHandle handle = kNoTextFile;
  if (found != files_.end()) {
    handle = nextHandle_++;
    open_[handle] = OpenFile{found->second, 0};
  }
  record("open " + quoted(path) + " " + quoted(mode) + " -> " + std::to_string(handle));
  return handle;
}

char* RecordingHost::hostReadLine(char* buffer, int16_t size, TextHandle file) {
  const auto found = open_.find(file);
  // A size below 2 has no room for a character and its terminator, so it reads as the end of the
  // file.
  if (found == open_.end() || size < 2 || found->second.offset >= found->second.contents.size()) {
    record("read -> null");
    return nullptr;
  }
  OpenFile& f = found->second;
  size_t n = 0;
  // Cuts long lines as fgets does: size 4 over "abcdef" and a line feed gives "abc", "def", then
  // the line feed alone.
  while (n + 1 < static_cast<size_t>(size) && f.offset < f.contents.size()) {
    const char c = f.contents[f.offset++];
    buffer[n++] = c;
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  record("read -> " + quoted(std::string_view(buffer, n)));
  return buffer;
}

// Byte by byte over the contents, the plain form of the real host's search; one transcript line
// for the whole skip, then the separator's first piece as an ordinary read.
int32_t RecordingHost::hostSkipToSeparator(char* buffer, int16_t size, TextHandle file,
                                           int32_t limit, bool atLineStart) {
  const std::string call = "skip " + std::to_string(limit) + (atLineStart ? " line" : " mid");
  const auto found = open_.find(file);
  int32_t passed = 0;
  if (found != open_.end()) {
    OpenFile& f = found->second;
    bool lineStart = atLineStart;
    for (; f.offset < f.contents.size(); ++f.offset) {
      // The break comes before the offset moves, so the separator itself is still unread. With
      // limit 2 over the lines "_a" and "_b", from a line start, it stops at offset 3 with passed
      // at 2, and the read below returns "_b". Starting mid-line, a '_' at the first offset does
      // not count.
      if (lineStart && f.contents[f.offset] == '_' && ++passed == limit) break;
      lineStart = f.contents[f.offset] == '\n';
    }
  }
  record(call + " -> " + std::to_string(passed));
  // With fewer separators than a positive limit, the buffer is left untouched and the file stands
  // at its end.
  if (passed == limit) hostReadLine(buffer, size, file);
  return passed;
}

void RecordingHost::hostCloseText(TextHandle file) {
  open_.erase(file);
  record("close " + std::to_string(file));
}

void RecordingHost::hostAfterBanner(uint8_t value) {
  record("afterBanner " + std::to_string(value));
}

const char* RecordingHost::hostDirectory() {
  // Start-up calls enter the transcript only when the test asks for them; the result is the same
  // either way.
  if (recordStartUp_) record("directory -> " + quoted(directory_));
  return directory_.c_str();
}

int32_t RecordingHost::hostClock() {
  if (recordStartUp_) record("clock -> " + std::to_string(clock_));
  return clock_;
}

void RecordingHost::hostSeedRandom(uint16_t seed) {
  generator_.seed(seed);
  if (recordStartUp_) record("seed " + std::to_string(seed));
}

int16_t RecordingHost::hostRandom() {
  int16_t value;
  // Scripted values go first and do not advance the generator, so its sequence begins, as seeded,
  // once they run out.
  if (!scriptedRandom_.empty()) {
    value = scriptedRandom_.front();
    scriptedRandom_.pop_front();
  } else {
    value = generator_.next();
  }
  if (recordStartUp_) record("random -> " + std::to_string(value));
  return value;
}

}  // namespace gag::test

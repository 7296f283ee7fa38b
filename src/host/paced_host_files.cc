#include "host/paced_host.h"

#include <string>
#include <utility>
#include <vector>

#include "door/settings.h"
#include "launch/sysop_message.h"
#include "wire/joke_piece.h"

// The joke files: opening, reading by line, skipping to a separator, and the one look at a
// joke's text that may ask the terminal how it counts its clusters.

namespace gag {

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
  if (!separatorIndex_) separatorIndex_ = std::make_unique<SeparatorIndex>();
  auto reader = TextReader::open(path, &error, setup_.jokeCharset, separatorIndex_.get(),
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

}  // namespace gag

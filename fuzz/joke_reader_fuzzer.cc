// The joke file is the sysop's, but boards pass around joke packs from
// anywhere: the reader and the door's selection loop must take any bytes.
// The input is written to an in-memory file and read back through TextReader
// exactly as the real host does, with the door's 77-byte piece buffer.
// The expected pieces come from the charset decoder, ^Z and CR LF worked out by hand.
//
// Input: byte 0 picks the joke (1 to 16, low four bits) and, with its high bit set,
// puts the rest of the input 1 to 8 bytes (bits 4-6) before the point where
// the reader's first read of the file ends; the rest is the file.
#include <string.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "door/host_services.h"
#include "host/text_reader.h"
#include "door/joke_file.h"
#include "door/door_state.h"
#include "memory_file.h"
#include "quiet_host.h"
#include "wire/joke_charset.h"
#include "wire/joke_piece.h"

namespace {

// Serves the file through TextReader, checks each piece against the expected
// text as it goes, and ignores everything the door draws.
class ReaderHost : public QuietHost {
 public:
  explicit ReaderHost(const std::string& expected) : expected_(expected) {}

  gag::TextHandle hostOpenText(const char* path, const char*) override {
    FUZZ_CHECK(!reader_);  // the door has one file open at a time
    reader_ = gag::TextReader::open(path);
    FUZZ_CHECK(reader_);
    offset_ = 0;
    separators_ = 0;
    atLineStart_ = true;
    lastPieceShort_ = false;
    return 1;
  }

  char* hostReadLine(char* buffer, int16_t size, gag::TextHandle file) override {
    FUZZ_CHECK(file == 1 && reader_);
    FUZZ_CHECK(size == gag::kLineBufferSize);
    // The piece may hold NUL bytes of its own; the reader writes nothing past
    // its terminating NUL, so with the buffer filled beforehand the last NUL
    // marks the piece's end.
    std::memset(buffer, 0x7f, gag::kPieceBytes);
    char* piece = reader_->readLine(buffer, size, gag::kPieceBytes);
    if (piece == nullptr) {
      FUZZ_CHECK(offset_ == expected_.size());  // nothing lost before the end
      return nullptr;
    }
    FUZZ_CHECK(piece == buffer);
    const void* end = memrchr(buffer, '\0', gag::kPieceBytes);
    FUZZ_CHECK(end != nullptr);
    const auto length = static_cast<std::size_t>(static_cast<const char*>(end) - buffer);
    const std::string_view got(buffer, length);
    const int columns = gag::textColumns(gag::TerminalCharset{}, got);
    FUZZ_CHECK(length >= 1 && length < gag::kPieceBytes && columns <= size - 1);
    // A newline only ever ends a piece; a piece without one is cut within a cluster's width
    // (a fallback's, four at most) of the buffer's size unless the file ends there.
    FUZZ_CHECK(got.find('\n') == std::string_view::npos || got.find('\n') == length - 1);
    FUZZ_CHECK(!lastPieceShort_);
    lastPieceShort_ = got.back() != '\n' && columns < size - 1 - 4;
    FUZZ_CHECK(expected_.compare(offset_, length, got) == 0);
    offset_ += length;
    // A separator is a whole line: only a piece that starts one counts.
    if (atLineStart_ && got.front() == '_' && separators_ < INT16_MAX) ++separators_;
    atLineStart_ = gag::HostServices::endsLine(buffer);
    return piece;
  }

  void hostCloseText(gag::TextHandle file) override {
    FUZZ_CHECK(file == 1 && reader_);
    reader_.reset();
  }

  bool fileOpen() const { return reader_ != nullptr; }
  int16_t separators() const { return separators_; }

 private:
  const std::string& expected_;
  std::unique_ptr<gag::TextReader> reader_;
  std::size_t offset_ = 0;
  int16_t separators_ = 0;
  bool atLineStart_ = true;
  bool lastPieceShort_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::string_view filler;
  if ((control & 0x80) != 0) {
    static const std::string kFiller = [] {
      // Whole-piece lines keep the many filler pieces cheap to read.
      const std::string line = std::string(75, '.') + '\n';
      std::string text;
      while (text.size() < gag::TextReader::kBufferSize) text += line;
      return text;
    }();
    const std::size_t before = 1 + ((control >> 4) & 7);
    filler = std::string_view(kFiller).substr(0, gag::TextReader::kBufferSize - before);
  }
  std::string file(filler);
  file += rest;
  // The reader stops at ^Z and hands out the file decoded to UTF-8, cut into pieces.
  const std::string expected = gag::decodeJokeText(
      gag::JokeCharset::kAuto, std::string_view(file).substr(0, file.find(gag::kDosEndOfFile)));

  const std::string path = rewriteMemoryFile(file);

  ReaderHost host(expected);
  gag::DoorState run;
  run.targetJoke = static_cast<int16_t>(1 + (control & 0x0f));  // the door never picks 0
  run.jokePath = path;
  gag::openJokeFile(host, run);
  gag::readChosenJoke(host, run);
  FUZZ_CHECK(!host.fileOpen() && run.jokeStream == gag::kNoTextFile);
  const int16_t separators = host.separators();

  // Counting reads the same file again and must see the same pieces.
  FUZZ_CHECK(gag::countJokes(host, path.c_str()) == separators);
  FUZZ_CHECK(!host.fileOpen());
  return 0;
}

// The door passes over the lines before the chosen joke with the reader's
// buffer search; what it shows must be exactly what the loop over every piece
// shows. Both run on the same file through TextReader, and everything each
// draws is recorded and compared, as are the joke counts.
//
// The door's run is followed: the jokes are counted first, leaving the marks
// the host keeps, and the joke is then shown from them; the piece-by-piece
// loop reads without marks.
//
// Input: byte 0 picks the joke (1 to 16, low four bits) and the charset (bits
// 4-5: auto, cp437, utf-8, auto); with bit 6 set the file starts with 1 to 4
// times 64 KiB (bits 1-2 of byte 1), less 1 to 4 bytes (bit 7, and bit 0 of
// byte 1), of filler jokes, so the rest lies across a read's end, with marks
// before it. The rest is the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "door/host_services.h"
#include "host/text_reader.h"
#include "door/joke_file.h"
#include "door/door_state.h"
#include "memory_file.h"
#include "piece_by_piece.h"
#include "quiet_host.h"
#include "wire/joke_charset.h"

namespace {

// Serves one file through TextReader and records every cursor move and print.
class ScanHost : public QuietHost {
 public:
  ScanHost(std::string path, gag::JokeCharset charset, gag::SeparatorIndex* index = nullptr)
      : path_(std::move(path)), charset_(charset), index_(index) {}

  void hostPrint(const char* format, const char* argument) override {
    shown_ += format;
    shown_ += '|';
    if (argument != nullptr) shown_ += argument;
    shown_ += '\n';
  }
  void hostGotoXY(int16_t column, int16_t row) override {
    shown_ += "@" + std::to_string(column) + "," + std::to_string(row) + "\n";
  }

  gag::TextHandle hostOpenText(const char* path, const char*) override {
    FUZZ_CHECK(!reader_ && path_ == path);
    reader_ = gag::TextReader::open(path, nullptr, charset_, index_);
    FUZZ_CHECK(reader_);
    return 1;
  }
  char* hostReadLine(char* buffer, int16_t size, gag::TextHandle file) override {
    FUZZ_CHECK(file == 1 && reader_);
    return reader_->readLine(buffer, size);
  }
  int32_t hostSkipToSeparator(char* buffer, int16_t size, gag::TextHandle file, int32_t limit,
                              bool atLineStart) override {
    FUZZ_CHECK(file == 1 && reader_);
    return reader_->skipToSeparator(buffer, size, limit, atLineStart);
  }
  void hostCloseText(gag::TextHandle file) override {
    FUZZ_CHECK(file == 1 && reader_);
    reader_.reset();
  }

  const std::string& shown() const { return shown_; }
  bool fileOpen() const { return reader_ != nullptr; }

 private:
  std::string path_;
  gag::JokeCharset charset_;
  gag::SeparatorIndex* index_;
  std::unique_ptr<gag::TextReader> reader_;
  std::string shown_;
};

// Runs `read` on joke `target` of the file; what it drew and the row it ended on.
template <typename Read>
std::string showJoke(const std::string& path, gag::JokeCharset charset, int16_t target, Read read,
                     gag::SeparatorIndex* index = nullptr) {
  ScanHost host(path, charset, index);
  gag::DoorState run;
  run.jokePath = path;
  run.targetJoke = target;
  gag::openJokeFile(host, run);
  read(host, run);
  FUZZ_CHECK(!host.fileOpen() && run.jokeStream == gag::kNoTextFile);
  return host.shown() + "row " + std::to_string(run.displayRow);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t control = data[0];
  const auto target = static_cast<int16_t>(1 + (control & 0x0f));
  constexpr gag::JokeCharset kCharsets[] = {gag::JokeCharset::kAuto, gag::JokeCharset::kCp437,
                                            gag::JokeCharset::kUtf8, gag::JokeCharset::kAuto};
  const gag::JokeCharset charset = kCharsets[(control >> 4) & 3];

  std::string file;
  if ((control & 0x40) != 0) {
    // Jokes of rules and long lines, so the search is mid-count when the first read ends.
    static const std::string kFiller = [] {
      const std::string joke = std::string(80, '_') + "\nfiller joke\n" + std::string(100, 'f') +
                               "\n_\n" + std::string(70, '.') + "\n";
      std::string text;
      while (text.size() < 4 * gag::TextReader::kBufferSize) text += joke;
      return text;
    }();
    const std::size_t before = 1 + ((control >> 7) & 1) + 2 * (data[1] & 1);
    const std::size_t reads = 1 + ((data[1] >> 1) & 3);
    file = kFiller.substr(0, reads * gag::TextReader::kBufferSize - before);
  }
  file.append(reinterpret_cast<const char*>(data) + 2, size - 2);

  const std::string path = rewriteMemoryFile(file);

  gag::SeparatorIndex index;
  ScanHost counter(path, charset, &index);
  const int16_t counted = gag::countJokes(counter, path.c_str());
  ScanHost plainCounter(path, charset);
  FUZZ_CHECK(counted == gag::test::countJokesPieceByPiece(plainCounter, path.c_str()));

  const std::string fast = showJoke(path, charset, target, gag::readChosenJoke, &index);
  const std::string reference =
      showJoke(path, charset, target, gag::test::readChosenJokePieceByPiece);
  FUZZ_CHECK(fast == reference);
  return 0;
}

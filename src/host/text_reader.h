// Reads a text file line by line the way a DOS program's fgets on a text-mode
// stream does: CR LF comes back as LF, a ^Z ends the file, long lines come back
// in pieces. Pieces come back as UTF-8 in NFC whatever the file's charset, cut by
// the columns they take on the caller's terminal and only between grapheme
// clusters (wire/joke_piece.h); only the pieces handed out are decoded. Memory
// stays flat however long a line is.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/separator_index.h"
#include "wire/joke_charset.h"
#include "wire/output_encoder.h"

namespace gag {

class TextReader {
 public:
  /// The error for a path that is neither a regular file nor a directory (FIFO, device, socket).
  static constexpr int kNotRegularFile = ENODEV;

  /// Opens `path` if it is a regular file, without blocking; null, with errno in *errnoOut if
  /// given, when it cannot (EISDIR for a directory, kNotRegularFile for anything else).
  static std::unique_ptr<TextReader> open(const char* path, int* errnoOut = nullptr,
                                          JokeCharset charset = JokeCharset::kAuto,
                                          SeparatorIndex* index = nullptr,
                                          const EncoderOptions* caller = nullptr);

  /// Why open failed with `error`, in words for the sysop: "not a regular file", "No such file
  /// or directory".
  static std::string openErrorText(int error);

  /// Next piece through a newline, plus NUL: at most size - 1 columns on the caller's terminal
  /// (CP437's when open was given none) and at most `capacity` - 1 bytes (size - 1 when 0);
  /// null at end, on error, size < 2.
  char* readLine(char* buffer, int size, std::size_t capacity = 0);

  /// Passes over lines to the `limit`-th that begins with '_', counting the line at the reading
  /// position only `atLineStart`; reads that line's first piece into `buffer` as readLine does.
  /// Returns `limit`, or how many it passed when the file (or a read error) ended first.
  /// With an index from open, it learns the file's marks and starts from them when it can.
  /// The buffer holds `capacity` bytes, as for readLine.
  int32_t skipToSeparator(char* buffer, int size, int32_t limit, bool atLineStart,
                          std::size_t capacity = 0);

  /// Calls `check` before every read from the file (reads are at most kBufferSize bytes), so a
  /// long pass lets its caller look up; when it throws, the reader is as it was before the read.
  void setBeforeRead(std::function<void()> check) { beforeRead_ = std::move(check); }

  /// The file's bytes already read and not yet handed out, from the reading position: a look
  /// ahead at what comes next, as much as the last read brought (up to kBufferSize).
  std::string_view ahead() const { return std::string_view(buffer_ + begin_, end_ - begin_); }

  /// The charset the file is read as so far; kAuto while only ASCII has come.
  JokeCharset charset() const { return decoder_.charset(); }

  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  /// Bytes read from the file at a time; a CR LF pair may straddle two such reads.
  static constexpr std::size_t kBufferSize = 64 * 1024;

 private:
  enum class Fill { kData, kEnd, kError };

  TextReader(int fd, JokeCharset charset, SeparatorIndex* index, const EncoderOptions* caller);
  char* readPiece(char* buffer, int size, std::size_t capacity = 0);
  /// A piece with a byte above 0x7F in view: decoded, cut by columns.
  char* readDecoded(char* buffer, std::size_t columns, std::size_t capacity);
  void noteMark(bool lineStart);
  bool jumpToMark(int64_t wanted);
  /// Back to the start of the line being read; false (and failed) when the file cannot seek.
  bool rereadLine();
  Fill refill();
  Fill readMore();
  /// The general case: refills, lone CRs, pieces that run past the bytes read so far.
  char* readLineSlowly(char* buffer, std::size_t room);
  std::size_t lineBytes();

  int fd_;
  std::size_t begin_ = 0;   // next unread byte in buffer_
  std::size_t end_ = 0;     // one past the last decoded byte in buffer_
  std::size_t rawEnd_ = 0;  // bytes [end_, rawEnd_) are read but not yet decoded (at most 3)
  std::size_t carriedLineBytes_ = 0;  // bytes of the current line before buffer_[0]
  // lineBytes() has searched buffer_ up to here; the current line starts at lineStartAt_, or
  // before buffer_[0].
  static constexpr std::size_t kLineStartBefore = SIZE_MAX;
  std::size_t lineScannedTo_ = 0;
  std::size_t lineStartAt_ = kLineStartBefore;
  uint64_t refills_ = 0;  // times the buffer's bytes moved or were replaced
  bool atEnd_ = false;
  bool failed_ = false;
  bool started_ = false;          // the decoder has seen the file's first bytes
  bool hasNul_ = false;           // whether [0, rawEnd_) may hold a NUL
  bool hasHigh_ = false;          // whether [0, rawEnd_) may hold a byte above 0x7F
  uint64_t filePos_ = 0;          // offset in the file of the next read
  std::size_t droppedAtEnd_ = 0;  // bytes of the last read after the ^Z that ended the file
  int32_t separatorsBehind_ = 0;  // separator lines before begin_, as the door counts them
  bool lastEndedLine_ = true;     // whether the last piece handed out ended its line, to the door
  std::size_t pieceLength_ = 0;   // bytes of the last piece readPiece gave
  bool pieceMayHoldNul_ = false;  // whether that piece may hold a NUL
  SeparatorIndex* index_;
  const EncoderOptions* caller_;  // the caller's terminal, whose columns cut the pieces
  std::function<void()> beforeRead_;
  JokeDecoder decoder_;
  char buffer_[kBufferSize];
};

}  // namespace gag

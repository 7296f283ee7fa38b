// Reads a text file line by line the way a DOS program's fgets on a text-mode
// stream does: CR LF comes back as LF, long lines come back in pieces. Memory
// stays flat however long a line is.
#pragma once

#include <cerrno>
#include <cstddef>
#include <memory>

namespace gag {

class TextReader {
 public:
  /// The error for a path that is neither a regular file nor a directory (FIFO, device, socket).
  static constexpr int kNotRegularFile = ENODEV;

  /// Opens `path` if it is a regular file, without blocking; null, with errno in *errnoOut if
  /// given, when it cannot (EISDIR for a directory, kNotRegularFile for anything else).
  static std::unique_ptr<TextReader> open(const char* path, int* errnoOut = nullptr);

  /// Next piece: up to size - 1 bytes through a newline, plus NUL; null at end, on error, size < 2.
  char* readLine(char* buffer, int size);

  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  /// Bytes read from the file at a time; a CR LF pair may straddle two such reads.
  static constexpr std::size_t kBufferSize = 64 * 1024;

 private:
  enum class Fill { kData, kEnd, kError };

  explicit TextReader(int fd);
  Fill refill();
  /// The general case: refills, lone CRs, pieces that run past the bytes read so far.
  char* readLineSlowly(char* buffer, std::size_t room);

  int fd_;
  std::size_t begin_ = 0;  // next unread byte in buffer_
  std::size_t end_ = 0;    // one past the last byte read into buffer_
  bool atEnd_ = false;
  bool failed_ = false;
  char buffer_[kBufferSize];
};

}  // namespace gag

#include "host/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace gag {

std::unique_ptr<TextReader> TextReader::open(const char* path, int* errnoOut) {
  auto fail = [errnoOut](int error) {
    if (errnoOut != nullptr) *errnoOut = error;
    return std::unique_ptr<TextReader>();
  };
  if (path == nullptr) return fail(EINVAL);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(error);
  }
  // Linux lets a directory be opened read-only; reading it would only give EISDIR later, so the
  // caller learns now and treats the file as missing.
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return fail(EISDIR);
  }
  if (errnoOut != nullptr) *errnoOut = 0;
  return std::unique_ptr<TextReader>(new TextReader(fd));
}

TextReader::TextReader(int fd) : fd_(fd) {}

TextReader::~TextReader() { ::close(fd_); }

// Moves the unread tail (at most one CR waiting for its look-ahead) to the front and reads
// behind it.
TextReader::Fill TextReader::refill() {
  if (failed_) return Fill::kError;
  if (atEnd_) return Fill::kEnd;
  const std::size_t kept = end_ - begin_;
  if (kept > 0 && begin_ > 0) std::memmove(buffer_, buffer_ + begin_, kept);
  begin_ = 0;
  end_ = kept;
  ssize_t got;
  do {
    got = ::read(fd_, buffer_ + end_, kBufferSize - end_);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    failed_ = true;
    return Fill::kError;
  }
  if (got == 0) {
    atEnd_ = true;
    return Fill::kEnd;
  }
  end_ += static_cast<std::size_t>(got);
  return Fill::kData;
}

char* TextReader::readLine(char* buffer, int size) {
  if (buffer == nullptr || size < 2 || failed_) return nullptr;
  std::size_t room = static_cast<std::size_t>(size) - 1;
  std::size_t out = 0;
  while (room > 0) {
    if (begin_ == end_) {
      const Fill fill = refill();
      if (fill == Fill::kError) return nullptr;
      if (fill == Fill::kEnd) break;
    }
    const char* start = buffer_ + begin_;
    const std::size_t limit = std::min(end_ - begin_, room);
    const auto* newline = static_cast<const char*>(std::memchr(start, '\n', limit));
    const std::size_t span =
        newline != nullptr ? static_cast<std::size_t>(newline - start) + 1 : limit;
    const auto* cr = static_cast<const char*>(std::memchr(start, '\r', span));
    const std::size_t plain = cr != nullptr ? static_cast<std::size_t>(cr - start) : span;
    std::memcpy(buffer + out, start, plain);
    out += plain;
    room -= plain;
    begin_ += plain;
    if (cr == nullptr) {
      if (newline != nullptr) break;
      continue;
    }
    // A CR decides nothing until the byte after it is known, which may be in the next read.
    if (begin_ + 1 == end_ && refill() == Fill::kError) return nullptr;
    if (begin_ + 1 < end_ && buffer_[begin_ + 1] == '\n') {
      ++begin_;  // dropped: the LF after it is copied on the next turn
      continue;
    }
    buffer[out++] = '\r';
    --room;
    ++begin_;
  }
  if (out == 0) return nullptr;
  buffer[out] = '\0';
  return buffer;
}

}  // namespace gag

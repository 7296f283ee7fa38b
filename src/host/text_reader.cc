#include "host/text_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "host/file_io.h"
#include "door/host_services.h"
#include "host/text_scan.h"
#include "wire/ascii_run.h"
#include "wire/joke_piece.h"

namespace gag {
namespace {

bool hasHighByte(const char* p, std::size_t length) {
  return asciiRun(std::string_view(p, length)) < length;
}

}  // namespace

std::string TextReader::openErrorText(int error) {
  return error == kNotRegularFile ? "not a regular file" : std::strerror(error);
}

std::unique_ptr<TextReader> TextReader::open(const char* path, int* errnoOut, JokeCharset charset,
                                             SeparatorIndex* index,
                                             const EncoderOptions* caller) {
  auto fail = [errnoOut](int error) {
    if (errnoOut != nullptr) *errnoOut = error;
    return std::unique_ptr<TextReader>();
  };
  if (path == nullptr) return fail(EINVAL);
  // Only a regular file: a FIFO blocks in open or read with no writer, a device such as
  // /dev/zero never ends. Looked at before the open, which on a device or a FIFO may have
  // effects of its own, and again after, on what was really opened. O_NONBLOCK keeps the open
  // of a FIFO put there in between from waiting for a writer.
  struct stat info {};
  if (::stat(path, &info) != 0) return fail(errno);
  if (!S_ISREG(info.st_mode)) return fail(S_ISDIR(info.st_mode) ? EISDIR : kNotRegularFile);
  const int fd = ::open(path, readOnlyFlags(true));
  if (fd < 0) return fail(errno);
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = S_ISREG(info.st_mode) ? errno : kNotRegularFile;
    ::close(fd);
    return fail(error);
  }
  if (index != nullptr) {
#ifdef _WIN32
    index->adopt({info.st_dev, info.st_ino, info.st_size, info.st_mtime, 0}, charset, kBufferSize);
#else
    index->adopt({static_cast<int64_t>(info.st_dev), static_cast<int64_t>(info.st_ino),
                  info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec},
                 charset, kBufferSize);
#endif
  }
  if (errnoOut != nullptr) *errnoOut = 0;
  return std::unique_ptr<TextReader>(new TextReader(fd, charset, index, caller));
}

TextReader::TextReader(int fd, JokeCharset charset, SeparatorIndex* index,
                       const EncoderOptions* caller)
    : fd_(fd), index_(index), caller_(caller), decoder_(charset) {}

TextReader::~TextReader() { ::close(fd_); }

// Moves the unread tail (at most one CR waiting for its look-ahead, and a character cut short) to
// the front and reads behind it until there is more decoded text, the end or an error.
TextReader::Fill TextReader::refill() {
  if (failed_) return Fill::kError;
  if (atEnd_) return Fill::kEnd;
  // Before anything moves: a check that throws leaves the reader as it was.
  if (beforeRead_) beforeRead_();
  carriedLineBytes_ = lineBytes();
  lineScannedTo_ = 0;
  lineStartAt_ = kLineStartBefore;
  ++refills_;
  const std::size_t kept = rawEnd_ - begin_;
  if (kept > 0 && begin_ > 0) std::memmove(buffer_, buffer_ + begin_, kept);
  end_ -= begin_;
  rawEnd_ = kept;
  begin_ = 0;
  hasNul_ = std::memchr(buffer_, '\0', kept) != nullptr;
  hasHigh_ = hasHighByte(buffer_, kept);
  const std::size_t before = end_;
  while (end_ == before) {
    if (atEnd_) return Fill::kEnd;
    if (readMore() == Fill::kError) return Fill::kError;
  }
  return Fill::kData;
}

// One read behind the bytes held, decoded in place: the decoder never writes ahead of what it
// has read, and what it leaves (a character cut short) moves down to follow its output.
TextReader::Fill TextReader::readMore() {
  decltype(readSome(0, nullptr, 0)) got;
  do {
    got = readSome(fd_, buffer_ + rawEnd_, kBufferSize - rawEnd_);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    failed_ = true;
    return Fill::kError;
  }
  filePos_ += static_cast<uint64_t>(got);
  const ChunkFacts facts = scanChunk(buffer_ + rawEnd_, static_cast<std::size_t>(got));
  // A DOS program reading in text mode stops at ^Z; editors of the time put one at the end.
  const std::size_t raw = rawEnd_ + facts.dosEnd;
  if (got == 0 || facts.dosEnd < static_cast<std::size_t>(got)) {
    atEnd_ = true;
    droppedAtEnd_ = static_cast<std::size_t>(got) - facts.dosEnd;
  }
  hasNul_ = hasNul_ || facts.nul;
  hasHigh_ = hasHigh_ || facts.high;
  // ASCII reads the same in every charset, and a code page's bytes are its characters: only the
  // start (a BOM), UTF-8 (a character cut short at the end of the read), a character cut short
  // last time and the end need the decoder.
  if ((!facts.high || codePageOf(decoder_.charset())) && started_ && rawEnd_ == end_ && !atEnd_) {
    end_ = rawEnd_ = raw;
    return Fill::kData;
  }
  started_ = true;
  const JokeDecoder::Step step =
      decoder_.decode(buffer_ + end_, raw - end_, buffer_ + end_, atEnd_);
  const std::size_t left = raw - end_ - step.consumed;
  if (left > 0) std::memmove(buffer_ + end_ + step.written, buffer_ + end_ + step.consumed, left);
  end_ += step.written;
  rawEnd_ = end_ + left;
  return Fill::kData;
}

char* TextReader::readLine(char* buffer, int size, std::size_t capacity) {
  char* piece = readPiece(buffer, size, capacity);
  if (piece == nullptr) return nullptr;
  // Counted as the door counts, so a later skip knows how many separators lie behind it: the
  // door sees a piece up to its first NUL, which only a buffer flagged for one can hold.
  if (lastEndedLine_ && piece[0] == '_') ++separatorsBehind_;
  const std::size_t length = pieceLength_;
  lastEndedLine_ = piece[length - 1] == '\n' &&
                   (!pieceMayHoldNul_ || std::memchr(piece, '\0', length) == nullptr);
  return piece;
}

char* TextReader::readPiece(char* buffer, int size, std::size_t capacity) {
  if (buffer == nullptr || size < 2 || failed_) return nullptr;
  const std::size_t room = static_cast<std::size_t>(size) - 1;
  // A piece needs the byte after it in view: a mark there would belong to its last character.
  // (A piece longer than half the buffer is read as the file's bytes, past what is in view.)
  while (end_ - begin_ <= std::min(room, kBufferSize / 2) && !atEnd_) {
    if (refill() == Fill::kError) return nullptr;
  }
  if (hasHigh_ && hasHighByte(buffer_ + begin_, std::min(end_ - begin_, room + 1))) {
    return readDecoded(buffer, room, capacity == 0 ? size : capacity);
  }
  // Nearly every piece is in the buffer whole, with the byte after it, and ends in LF or CR LF
  // or fills the room: it is found and copied in one go. Anything else, from where the piece
  // starts, is for the general loop.
  pieceMayHoldNul_ = hasNul_;
  if (end_ - begin_ > room) {
    const char* start = buffer_ + begin_;
    // The bytes before the LF or CR; the door's 77-byte pieces take the 80-byte look.
#if defined(__SSE2__)
    const bool look80 = room < 80 && end_ - begin_ >= 80;
    const std::size_t plain = look80 ? findLineBreakIn80(start, room) : findLineBreak(start, room);
#else
    const std::size_t plain = findLineBreak(start, room);
#endif
    if (plain == room) {
      copyPiece(buffer, start, room);
      buffer[room] = '\0';
      begin_ += room;
      pieceLength_ = room;
      return buffer;
    }
    if (start[plain] == '\n') {
      copyPiece(buffer, start, plain + 1);
      buffer[plain + 1] = '\0';
      begin_ += plain + 1;
      pieceLength_ = plain + 1;
      return buffer;
    }
    if (start[plain + 1] == '\n') {  // CR LF reads as LF, and its CR takes no room
      copyPiece(buffer, start, plain);
      buffer[plain] = '\n';
      buffer[plain + 1] = '\0';
      begin_ += plain + 2;
      pieceLength_ = plain + 1;
      return buffer;
    }
  }
  return readLineSlowly(buffer, room);
}

char* TextReader::readDecoded(char* buffer, std::size_t columns, std::size_t capacity) {
  // Enough of the line in view that the column limit, not the end of the bytes, cuts the piece.
  constexpr std::size_t kLook = 4096;
  while (!atEnd_ && end_ - begin_ < kLook &&
         std::memchr(buffer_ + begin_, '\n', end_ - begin_) == nullptr) {
    if (refill() == Fill::kError) return nullptr;
  }
  const JokeCharset charset =
      decoder_.charset() == JokeCharset::kAuto ? JokeCharset::kUtf8 : decoder_.charset();
  const TerminalCharset caller = caller_ != nullptr ? caller_->charset() : TerminalCharset{};
  const PieceCut cut = cutPiece(charset, std::string_view(buffer_ + begin_, end_ - begin_),
                                atEnd_ && rawEnd_ == end_, caller, static_cast<int>(columns),
                                buffer, capacity - 1);
  if (cut.written == 0) return nullptr;
  begin_ += cut.consumed;
  buffer[cut.written] = '\0';
  pieceLength_ = cut.written;
  pieceMayHoldNul_ = true;
  return buffer;
}

char* TextReader::readLineSlowly(char* buffer, std::size_t room) {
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
  pieceLength_ = out;
  pieceMayHoldNul_ = true;  // its bytes may come from more than one read
  return buffer;
}

// Bytes of the current line before the reading position, lone CRs included. Only the bytes read
// since the last call are searched for the line's start: a long line read piece by piece would
// otherwise be searched back to its start for every piece.
std::size_t TextReader::lineBytes() {
  for (std::size_t at = begin_; at > lineScannedTo_; --at) {
    if (buffer_[at - 1] == '\n') {
      lineStartAt_ = at;
      break;
    }
  }
  lineScannedTo_ = begin_;
  return lineStartAt_ == kLineStartBefore ? carriedLineBytes_ + begin_ : begin_ - lineStartAt_;
}

// The door sees a piece only up to its first NUL, so a piece that holds one never ends a line
// for it, and the lines after such a piece are not line starts to it either. The search keeps to
// line ends in pieces without a NUL; a line that holds one is read piece by piece, each piece
// read as readLine reads it from where one of readLine's pieces would start, so both count the
// same separators. Where its pieces start is known only from a line's start or from a piece: a
// piece's columns are not its bytes once a line holds a character above ASCII. So a NUL line
// whose start the search passed in an earlier read is read again from its start, once.
int32_t TextReader::skipToSeparator(char* buffer, int size, int32_t limit, bool atLineStart,
                                    std::size_t capacity) {
  if (limit < 1 || buffer == nullptr || size < 2) return 0;
  const int32_t behind = separatorsBehind_;
  int32_t found = 0;
  bool lineStart = atLineStart;
  bool atPiece = true;        // whether begin_ is where one of readLine's pieces would start
  bool rereading = false;     // reading a NUL line again from its start, to its end
  bool stale = true;          // whether searchEnd must be worked out again
  uint64_t refillsSeen = refills_;
  std::size_t nul = 0;        // the first NUL at or after begin_, or end_
  std::size_t searchEnd = 0;  // the search may go up to here: past the last LF before the NUL
  auto finish = [&](bool readSeparator) {
    separatorsBehind_ = behind + found;
    lastEndedLine_ = readSeparator ? HostServices::endsLine(buffer) : lineStart;
    return found;
  };
  while (found < limit) {
    if (begin_ == end_) {
      // At a read's start with nothing held back: a mark may be taken here, or a later one
      // gone to.
      if (index_ != nullptr && !rereading && rawEnd_ == end_ && started_ && !atEnd_ &&
          !failed_) {
        separatorsBehind_ = behind + found;
        if (jumpToMark(int64_t{behind} + limit)) {
          found = separatorsBehind_ - behind;
          lineStart = lastEndedLine_;
          atPiece = lineBytes() == 0;
        } else {
          noteMark(lineStart);
        }
      }
      if (refill() != Fill::kData) return finish(false);
    }
    if (!rereading) {
      // The NUL and the search's end hold until the buffer moves or the reading passes the NUL:
      // worked out again for every piece of a long line, they made such a line quadratic.
      if (refills_ != refillsSeen) {
        refillsSeen = refills_;
        stale = true;
      }
      if (stale || nul < begin_) {
        // The scan of each read tells whether the buffer may hold a NUL: most never do, and
        // searching every buffer again for one took a tenth of a big file's pass.
        const auto* zero = hasNul_ ? static_cast<const char*>(
                                         std::memchr(buffer_ + begin_, '\0', end_ - begin_))
                                   : nullptr;
        nul = zero != nullptr ? static_cast<std::size_t>(zero - buffer_) : end_;
        searchEnd = nul;
        if (nul < end_) {
          while (searchEnd > begin_ && buffer_[searchEnd - 1] != '\n') --searchEnd;
        }
        stale = false;
      }
      if (begin_ < searchEnd) {
        const char* start = buffer_ + begin_;
        const std::size_t length = searchEnd - begin_;
        const SeparatorCount counted =
            countSeparators(start, length, lineStart, static_cast<std::size_t>(limit - found));
        found += static_cast<int32_t>(counted.found);
        if (counted.at < length) {
          begin_ += counted.at;
          break;
        }
        lineStart = atPiece = start[length - 1] == '\n';
        begin_ = searchEnd;
        continue;
      }
      // A NUL before the next LF, in a line whose pieces have not been followed: from its start.
      // Its first piece was counted, or not, when the search passed it.
      if (!atPiece) {
        if (!rereadLine()) return finish(false);
        rereading = true;
        lineStart = false;
        continue;
      }
    }
    if (readPiece(buffer, size, capacity) == nullptr) return finish(false);
    if (lineStart && buffer[0] == '_' && ++found == limit) return finish(true);  // a whole piece
    lineStart = HostServices::endsLine(buffer);
    atPiece = true;
    if (buffer[pieceLength_ - 1] == '\n') rereading = false;
  }
  // A read error just here leaves an empty piece rather than the one before.
  if (readPiece(buffer, size, capacity) == nullptr) buffer[0] = '\0';
  return finish(true);
}

// Goes back to the start of the line being read, as if the reads since had not been made: the
// bytes held are the file's from where the BOM ends, so the line's offset follows from them.
bool TextReader::rereadLine() {
  const uint64_t held = rawEnd_ - begin_;
  const uint64_t to = filePos_ - droppedAtEnd_ - held - lineBytes();
  const off_t at = static_cast<off_t>(to);
  if (::lseek(fd_, at, SEEK_SET) != at) {
    failed_ = true;
    return false;
  }
  filePos_ = to;
  droppedAtEnd_ = 0;
  atEnd_ = false;
  begin_ = end_ = rawEnd_ = 0;
  carriedLineBytes_ = 0;
  lineScannedTo_ = 0;
  lineStartAt_ = kLineStartBefore;
  ++refills_;
  hasNul_ = false;
  hasHigh_ = false;
  decoder_ = JokeDecoder::resumedAs(decoder_.charset());
  return true;
}

// Takes a mark for the read about to be made, when it is far enough past the last one.
void TextReader::noteMark(bool lineStart) {
  index_->note({filePos_, separatorsBehind_, static_cast<uint32_t>(lineBytes()), lineStart,
                decoder_.charset()});
}

// With the buffer used up: goes on from the last mark ahead that lies before the `wanted`-th
// separator, as if the reads in between had been made; false when no mark helps.
bool TextReader::jumpToMark(int64_t wanted) {
  const SeparatorIndex::Mark* best = index_->ahead(filePos_, wanted);
  if (best == nullptr) return false;
  const off_t to = static_cast<off_t>(best->filePos);
  if (::lseek(fd_, to, SEEK_SET) != to) return false;
  filePos_ = best->filePos;
  droppedAtEnd_ = 0;
  begin_ = end_ = rawEnd_ = 0;
  carriedLineBytes_ = best->lineBytes;
  lineScannedTo_ = 0;
  lineStartAt_ = kLineStartBefore;
  ++refills_;
  hasNul_ = false;
  hasHigh_ = false;
  decoder_ = JokeDecoder::resumedAs(best->charset);
  separatorsBehind_ = best->before;
  lastEndedLine_ = best->lineStart;
  return true;
}

}  // namespace gag

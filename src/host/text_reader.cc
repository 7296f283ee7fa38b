#include "host/text_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "door/host_services.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#include <immintrin.h>
#endif

#include "host/file_io.h"

namespace gag {

namespace {

#if defined(__SSE2__)
// Bit i set when byte i of the sixteen at `p` is an LF or a CR.
inline uint64_t breakBits(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
  return static_cast<uint32_t>(_mm_movemask_epi8(hits));
}

// Bit i set when byte i of the sixty-four at `p` is an LF or a CR.
inline uint64_t blockBreaks(const char* p) {
  return breakBits(p) | breakBits(p + 16) << 16 | breakBits(p + 32) << 32 | breakBits(p + 48) << 48;
}

// Offset of the first LF or CR among the first `length` (below 80) of the 80 readable bytes at
// `p`; `length` when neither occurs there. A bit set at `length` stops the count, and the answer
// is picked from two counts rather than by a branch on whether the line outgrows 64 bytes,
// which about one line in five of a joke file does at random.
inline std::size_t findLineBreakIn80(const char* p, std::size_t length) {
  const uint64_t sentinel = uint64_t{1} << (length & 63);
  const uint64_t low = blockBreaks(p) | (length < 64 ? sentinel : 0);
  const uint64_t high = breakBits(p + 64) | (length >= 64 ? sentinel : 0);
  const auto lowAt = static_cast<std::size_t>(std::countr_zero(low));
  const auto highAt = 64 + static_cast<std::size_t>(std::countr_zero(high));
  return low != 0 ? lowAt : highAt;
}

#endif

// Offset of the first LF or CR among the `length` bytes at `p`; `length` when neither occurs.
std::size_t findLineBreak(const char* p, std::size_t length) {
#if defined(__SSE2__)
  // Both bytes are sought at once, a 64-byte block tested as a whole: a test per 16 bytes
  // would be left at a different step for every line length, and the mispredicted branch
  // costs more than the loads it saves.
  if (length >= 16) {
    std::size_t at = 0;
    for (; at + 64 <= length; at += 64) {
      if (const uint64_t hits = blockBreaks(p + at)) {
        return at + static_cast<std::size_t>(std::countr_zero(hits));
      }
    }
    uint64_t hits = 0;
    std::size_t chunk = at;
    for (; chunk + 16 <= length; chunk += 16) hits |= breakBits(p + chunk) << (chunk - at);
    if (chunk < length) {
      // The rest in one load that ends where the bytes do, never past them; the lanes it shares
      // with the loads before give the same bits.
      const std::size_t last = length - 16;
      const uint64_t bits = breakBits(p + last);
      hits |= last >= at ? bits << (last - at) : bits >> (at - last);
    }
    return hits != 0 ? at + static_cast<std::size_t>(std::countr_zero(hits)) : length;
  }
#endif
  const auto* lf = static_cast<const char*>(std::memchr(p, '\n', length));
  const std::size_t beforeLf = lf != nullptr ? static_cast<std::size_t>(lf - p) : length;
  const auto* cr = static_cast<const char*>(std::memchr(p, '\r', beforeLf));
  return cr != nullptr ? static_cast<std::size_t>(cr - p) : beforeLf;
}

// Adds the set bits of `hits` to `found` up to `want`: the bit of the want-th, or 64 when it is
// not among them.
inline std::size_t takeHits(uint64_t hits, std::size_t& found, std::size_t want) {
  const auto count = static_cast<std::size_t>(std::popcount(hits));
  if (found + count < want) {
    found += count;
    return 64;
  }
  for (; found + 1 < want; ++found) hits &= hits - 1;
  ++found;
  return static_cast<std::size_t>(std::countr_zero(hits));
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
// Sixty-four bytes a step where the processor has AVX2, picked once at run time: the joke file's
// passes over hundreds of megabytes are bound by these two loops and the kernel's copy.
#define GAG_TEXT_AVX2 1

bool haveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

// Passes over whole 64-byte blocks from `at` while no byte is ^Z; gathers the NUL and high bits.
__attribute__((target("avx2"))) std::size_t scanBlocksAvx2(const char* p, std::size_t length,
                                                           std::size_t at, bool& nul, bool& high) {
  const __m256i zero = _mm256_setzero_si256(), dosEnd = _mm256_set1_epi8(kDosEndOfFile);
  __m256i nuls = zero, highs = zero;
  for (; at + 64 <= length; at += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at + 32));
    const __m256i ends =
        _mm256_or_si256(_mm256_cmpeq_epi8(a, dosEnd), _mm256_cmpeq_epi8(b, dosEnd));
    if (_mm256_movemask_epi8(ends) != 0) break;
    nuls = _mm256_or_si256(nuls,
                           _mm256_or_si256(_mm256_cmpeq_epi8(a, zero), _mm256_cmpeq_epi8(b, zero)));
    highs = _mm256_or_si256(highs, _mm256_or_si256(a, b));
  }
  nul = nul || _mm256_movemask_epi8(nuls) != 0;
  high = high || _mm256_movemask_epi8(highs) != 0;
  return at;
}

// Counts the '_' after an LF in whole 64-byte blocks from `at` (at least 1) into `found`, up to
// `want`: the offset of the want-th, or `length` with `at` left where the blocks ended. Every
// block is counted without a branch on what it holds: a separator every few blocks, at random,
// would cost a mispredicted branch each.
__attribute__((target("avx2"))) std::size_t separatorBlocksAvx2(const char* p, std::size_t length,
                                                                std::size_t& atInOut,
                                                                std::size_t& foundInOut,
                                                                std::size_t want) {
  const __m256i lf = _mm256_set1_epi8('\n'), underscore = _mm256_set1_epi8('_');
  std::size_t at = atInOut, found = foundInOut;
  std::size_t hit = length;
  for (; at + 64 <= length; at += 64) {
    const auto* q = reinterpret_cast<const __m256i*>(p + at);
    const auto* before = reinterpret_cast<const __m256i*>(p + at - 1);
    const __m256i lowPairs = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(q), underscore),
                                              _mm256_cmpeq_epi8(_mm256_loadu_si256(before), lf));
    const __m256i highPairs =
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(q + 1), underscore),
                         _mm256_cmpeq_epi8(_mm256_loadu_si256(before + 1), lf));
    const uint64_t hits = static_cast<uint32_t>(_mm256_movemask_epi8(lowPairs)) |
                          uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(highPairs))} << 32;
    const auto count = static_cast<std::size_t>(std::popcount(hits));
    if (found + count >= want) {
      hit = at + takeHits(hits, found, want);
      break;
    }
    found += count;
  }
  atInOut = at;
  foundInOut = found;
  return hit;
}
#endif

// What one read brought: where a ^Z stands (or `length`), whether any byte is a NUL or above 0x7F.
struct ChunkFacts {
  std::size_t dosEnd;
  bool nul;
  bool high;
};

ChunkFacts scanChunk(const char* p, std::size_t length) {
  ChunkFacts facts{length, false, false};
  std::size_t at = 0;
#if defined(GAG_TEXT_AVX2)
  if (haveAvx2()) at = scanBlocksAvx2(p, length, at, facts.nul, facts.high);
#endif
#if defined(__SSE2__)
  // The three questions in one pass over the bytes, while they are fresh in the cache: three
  // separate library searches would each read the whole read again.
  const __m128i zero = _mm_setzero_si128(), dosEnd = _mm_set1_epi8(kDosEndOfFile);
  __m128i nul = zero, high = zero;
  for (; at + 32 <= length; at += 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 16));
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(a, dosEnd), _mm_cmpeq_epi8(b, dosEnd));
    if (_mm_movemask_epi8(ends) != 0) break;  // the rest byte by byte, from this block
    nul = _mm_or_si128(nul, _mm_or_si128(_mm_cmpeq_epi8(a, zero), _mm_cmpeq_epi8(b, zero)));
    high = _mm_or_si128(high, _mm_or_si128(a, b));
  }
  facts.nul = facts.nul || _mm_movemask_epi8(nul) != 0;
  facts.high = facts.high || _mm_movemask_epi8(high) != 0;
#endif
  for (; at < length; ++at) {
    if (p[at] == kDosEndOfFile) {
      facts.dosEnd = at;
      break;
    }
    facts.nul = facts.nul || p[at] == '\0';
    facts.high = facts.high || static_cast<unsigned char>(p[at]) >= 0x80;
  }
  return facts;
}

// Where a run of bytes holds separators: how many of the '_' that begin a line (after an LF, or
// at the first byte when that starts a line) it counted, up to `want`, and the offset of the
// want-th, or the run's length when it holds fewer.
struct SeparatorCount {
  std::size_t found;
  std::size_t at;
};

SeparatorCount countSeparators(const char* p, std::size_t length, bool lineStart,
                               std::size_t want) {
  std::size_t found = 0;
  if (length == 0) return {0, 0};
  if (lineStart && p[0] == '_' && ++found == want) return {found, 0};
  std::size_t at = 1;
#if defined(GAG_TEXT_AVX2)
  if (haveAvx2()) {
    const std::size_t hit = separatorBlocksAvx2(p, length, at, found, want);
    if (hit < length) return {found, hit};
  }
#endif
#if defined(__SSE2__)
  // Thirty-two pairs of neighbouring bytes a step, the LF before and the '_' at each place, and
  // every step counted without a branch on what it holds (see the AVX2 loop).
  const __m128i lf = _mm_set1_epi8('\n'), underscore = _mm_set1_epi8('_');
  for (; at + 32 <= length; at += 32) {
    const auto* q = reinterpret_cast<const __m128i*>(p + at);
    const auto* before = reinterpret_cast<const __m128i*>(p + at - 1);
    const __m128i lowPairs = _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(q), underscore),
                                           _mm_cmpeq_epi8(_mm_loadu_si128(before), lf));
    const __m128i highPairs = _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(q + 1), underscore),
                                            _mm_cmpeq_epi8(_mm_loadu_si128(before + 1), lf));
    const uint64_t hits = static_cast<uint32_t>(_mm_movemask_epi8(lowPairs)) |
                          static_cast<uint32_t>(_mm_movemask_epi8(highPairs)) << 16;
    const auto count = static_cast<std::size_t>(std::popcount(hits));
    if (found + count >= want) {
      const std::size_t bit = takeHits(hits, found, want);
      return {found, at + bit};
    }
    found += count;
  }
#endif
  // Underscores are rare in joke text: each one found is checked for the LF before it, and the
  // rest of its line holds none (a rule of underscores is passed in one step).
  while (at < length) {
    const auto* mark = static_cast<const char*>(std::memchr(p + at, '_', length - at));
    if (mark == nullptr) break;
    const auto offset = static_cast<std::size_t>(mark - p);
    if (p[offset - 1] == '\n' && ++found == want) return {found, offset};
    const auto* lineEnd = static_cast<const char*>(std::memchr(mark, '\n', length - offset));
    if (lineEnd == nullptr) break;
    at = static_cast<std::size_t>(lineEnd - p) + 1;
  }
  return {found, length};
}

// memcpy for a piece: reads and writes no byte outside the `length` at each end.
inline void copyPiece(char* to, const char* from, std::size_t length) {
#if defined(__SSE2__)
  // Five overlapping 16-byte moves cover any piece of 16 to 80 bytes without a branch on its
  // length; the library's copy picks its way by length and mispredicts on every other line.
  if (length >= 16 && length <= 80) {
    for (std::size_t step = 0; step < 80; step += 16) {
      const std::size_t at = std::min(step, length - 16);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)));
    }
    return;
  }
#endif
  std::memcpy(to, from, length);
}

}  // namespace

std::unique_ptr<TextReader> TextReader::open(const char* path, int* errnoOut, JokeCharset charset,
                                             SeparatorIndex* index) {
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
    // The marks hold only for the very file they were taken from, as it was then.
#ifdef _WIN32
    const std::array<int64_t, 5> identity = {info.st_dev, info.st_ino, info.st_size, info.st_mtime,
                                             0};
#else
    const std::array<int64_t, 5> identity = {static_cast<int64_t>(info.st_dev),
                                             static_cast<int64_t>(info.st_ino), info.st_size,
                                             info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
#endif
    if (index->identity != identity || index->asked != charset || index->stride == 0) {
      *index = SeparatorIndex{};
      index->identity = identity;
      index->asked = charset;
      index->stride = kBufferSize;
    }
  }
  if (errnoOut != nullptr) *errnoOut = 0;
  return std::unique_ptr<TextReader>(new TextReader(fd, charset, index));
}

TextReader::TextReader(int fd, JokeCharset charset, SeparatorIndex* index)
    : fd_(fd), index_(index), decoder_(charset) {}

TextReader::~TextReader() { ::close(fd_); }

// Moves the unread tail (at most one CR waiting for its look-ahead, and a character cut short) to
// the front and reads behind it until there is more decoded text, the end or an error.
TextReader::Fill TextReader::refill() {
  if (failed_) return Fill::kError;
  if (atEnd_) return Fill::kEnd;
  carriedLineBytes_ = lineBytes();
  const std::size_t kept = rawEnd_ - begin_;
  if (kept > 0 && begin_ > 0) std::memmove(buffer_, buffer_ + begin_, kept);
  end_ -= begin_;
  rawEnd_ = kept;
  begin_ = 0;
  hasNul_ = std::memchr(buffer_, '\0', kept) != nullptr;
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
  if (got == 0 || facts.dosEnd < static_cast<std::size_t>(got)) atEnd_ = true;
  hasNul_ = hasNul_ || facts.nul;
  // ASCII reads the same in every charset: only the start (a BOM), bytes above 0x7F, a character
  // cut short last time and the end need the decoder.
  if ((!facts.high || decoder_.charset() == JokeCharset::kCp437) && started_ && rawEnd_ == end_ &&
      !atEnd_) {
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

char* TextReader::readLine(char* buffer, int size) {
  char* piece = readPiece(buffer, size);
  if (piece == nullptr) return nullptr;
  // Counted as the add-on counts, so a later skip knows how many separators lie behind it: the
  // add-on sees a piece up to its first NUL, which only a buffer flagged for one can hold.
  if (lastEndedLine_ && piece[0] == '_') ++separatorsBehind_;
  const std::size_t length = pieceLength_;
  lastEndedLine_ = piece[length - 1] == '\n' &&
                   (!pieceMayHoldNul_ || std::memchr(piece, '\0', length) == nullptr);
  return piece;
}

char* TextReader::readPiece(char* buffer, int size) {
  if (buffer == nullptr || size < 2 || failed_) return nullptr;
  const std::size_t room = static_cast<std::size_t>(size) - 1;
  // Nearly every piece is in the buffer whole, with the byte after it, and ends in LF or CR LF
  // or fills the room: it is found and copied in one go. Anything else, from where the piece
  // starts, is for the general loop.
  pieceMayHoldNul_ = hasNul_;
  if (end_ - begin_ > room) {
    const char* start = buffer_ + begin_;
    // The bytes before the LF or CR; the add-on's 77-byte pieces take the 80-byte look.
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

// Bytes of the current line before the reading position, lone CRs included.
std::size_t TextReader::lineBytes() const {
  for (std::size_t at = begin_; at > 0; --at) {
    if (buffer_[at - 1] == '\n') return begin_ - at;
  }
  return carriedLineBytes_ + begin_;
}

// The add-on sees a piece only up to its first NUL, so a piece that holds one never ends a line
// for it, and the lines after such a piece are not line starts to it either. The search keeps to
// line ends in pieces without a NUL; a line that holds one is read piece by piece, its pieces cut
// where the add-on's would be, so both count the same separators.
int32_t TextReader::skipToSeparator(char* buffer, int size, int32_t limit, bool atLineStart) {
  if (limit < 1 || buffer == nullptr || size < 2) return 0;
  const auto room = static_cast<std::size_t>(size) - 1;
  const int32_t behind = separatorsBehind_;
  int32_t found = 0;
  bool lineStart = atLineStart;
  bool stale = true;          // whether searchEnd must be worked out again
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
      if (index_ != nullptr && rawEnd_ == end_ && started_ && !atEnd_ && !failed_) {
        separatorsBehind_ = behind + found;
        if (jumpToMark(int64_t{behind} + limit)) {
          found = separatorsBehind_ - behind;
          lineStart = lastEndedLine_;
        } else {
          noteMark(lineStart);
        }
      }
      if (refill() != Fill::kData) return finish(false);
      stale = true;
    }
    if (stale || nul < begin_) {
      const auto* zero =
          static_cast<const char*>(std::memchr(buffer_ + begin_, '\0', end_ - begin_));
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
      lineStart = start[length - 1] == '\n';
      begin_ = searchEnd;
      continue;
    }
    // A NUL before the next LF: one piece, cut where the add-on's piece of this line ends.
    const std::size_t cut = room - lineBytes() % room;
    if (readPiece(buffer, static_cast<int>(cut + 1)) == nullptr) return finish(false);
    stale = true;  // the read may have moved the buffer
    if (lineStart && buffer[0] == '_' && ++found == limit) return finish(true);  // a whole piece
    lineStart = HostServices::endsLine(buffer);
  }
  // A read error just here leaves an empty piece rather than the one before.
  if (readPiece(buffer, size) == nullptr) buffer[0] = '\0';
  return finish(true);
}

// Takes a mark for the read about to be made, when it is far enough past the last one.
void TextReader::noteMark(bool lineStart) {
  SeparatorIndex& index = *index_;
  if (index.count > 0 && filePos_ < index.marks[index.count - 1].filePos + index.stride) return;
  if (index.count == SeparatorIndex::kCapacity) {
    // Full: every other mark goes and the marks lie twice as far apart from now on.
    for (std::size_t i = 0; i < index.count / 2; ++i) index.marks[i] = index.marks[2 * i + 1];
    index.count /= 2;
    index.stride *= 2;
    if (filePos_ < index.marks[index.count - 1].filePos + index.stride) return;
  }
  index.marks[index.count++] = {filePos_, separatorsBehind_, static_cast<uint32_t>(lineBytes()),
                                lineStart, decoder_.charset()};
}

// With the buffer used up: goes on from the last mark ahead that lies before the `wanted`-th
// separator, as if the reads in between had been made; false when no mark helps.
bool TextReader::jumpToMark(int64_t wanted) {
  const SeparatorIndex& index = *index_;
  const SeparatorIndex::Mark* best = nullptr;
  for (std::size_t i = index.count; i > 0; --i) {
    const SeparatorIndex::Mark& mark = index.marks[i - 1];
    if (mark.filePos <= filePos_) break;
    if (mark.before < wanted) {
      best = &mark;
      break;
    }
  }
  // A mark just ahead saves nothing; and the marks must agree with where this pass stands.
  if (best == nullptr || best->filePos < filePos_ + index.stride) return false;
  const off_t to = static_cast<off_t>(best->filePos);
  if (::lseek(fd_, to, SEEK_SET) != to) return false;
  filePos_ = best->filePos;
  begin_ = end_ = rawEnd_ = 0;
  carriedLineBytes_ = best->lineBytes;
  hasNul_ = false;
  decoder_ = JokeDecoder::resumedAs(best->charset);
  separatorsBehind_ = best->before;
  lastEndedLine_ = best->lineStart;
  return true;
}

}  // namespace gag

// The door's boundary with whatever hosts it: the caller's terminal, the
// keyboard, the clock, the random generator and text files. The door (src/door)
// reaches the outside world only through this interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gag {

/// A text file opened by the host; kNoTextFile when it could not be opened.
using TextHandle = int;
inline constexpr TextHandle kNoTextFile = -1;

/// Key code that hostConvertKey gives for Enter.
inline constexpr int16_t kEnterKey = 13;

/// The most jokes a host may ask the draw to leave out.
inline constexpr int16_t kMaxRecentJokes = 100;

/// Rows of a caller's screen whose size nobody told: a 24-row window never scrolls, and the
/// PC's 25-row text screen only leaves its last row empty.
inline constexpr int16_t kDefaultScreenRows = 24;

/// Columns of a caller's screen whose width nobody told: the PC's text screen.
inline constexpr int16_t kDefaultScreenColumns = 80;

/// Bytes a buffer given to hostReadLine holds: a piece's UTF-8 is longer than its columns.
inline constexpr std::size_t kPieceBytes = 1024;

class HostServices {
 public:
  virtual ~HostServices() = default;

  /// Sends `format` to the caller at the cursor, its one "%s" replaced by `argument` byte for byte.
  /// The format is the door's own text, in CP437; the argument is joke text, in UTF-8.
  virtual void hostPrint(const char* format, const char* argument = nullptr) = 0;
  /// Moves the caller's cursor to `column`, `row`, both counted from 1.
  virtual void hostGotoXY(int16_t column, int16_t row) = 0;
  /// Returns after a pause that grows with `count` (milliseconds); 0 or less pauses not at all.
  virtual void hostDelay(int32_t count) = 0;
  /// The waiting key as an 8-bit character, without waiting; 0 when no key waits.
  virtual int8_t hostPollKey() = 0;
  /// Maps a polled character, widened with its sign, to a key code; Enter gives kEnterKey.
  virtual int16_t hostConvertKey(int16_t key) = 0;
  /// Opens the text file at `path` for reading; a file that cannot be opened reads as empty.
  virtual TextHandle hostOpenText(const char* path, const char* mode) = 0;
  /// Next line into `buffer` (kPieceBytes) with its newline, UTF-8, at most size - 1 columns on
  /// the caller's screen and a NUL, cut only between characters; null at the end.
  virtual char* hostReadLine(char* buffer, int16_t size, TextHandle file) = 0;
  /// The columns `text` (UTF-8, as hostReadLine gives it) takes on the caller's screen; where
  /// every byte takes one, as on the PC's screen, its length.
  virtual std::size_t hostTextColumns(const char* text) { return std::strlen(text); }
  /// Passes over lines of `file` up to the `limit`-th that begins with '_', counting from the line
  /// at the reading position when `atLineStart`, else from the next; leaves that line's first
  /// piece in `buffer` as hostReadLine would and returns `limit`, or at the end how many it passed.
  virtual int32_t hostSkipToSeparator(char* buffer, int16_t size, TextHandle file, int32_t limit,
                                      bool atLineStart) {
    // Piece by piece: a host with the file's bytes at hand searches them instead.
    int32_t found = 0;
    while (found < limit && hostReadLine(buffer, size, file) != nullptr) {
      if (atLineStart && buffer[0] == '_') ++found;
      atLineStart = endsLine(buffer);
    }
    return found;
  }
  /// Closes a file from hostOpenText; kNoTextFile is accepted and ignored.
  virtual void hostCloseText(TextHandle file) = 0;
  /// Called once right after the banner is drawn; does nothing visible.
  virtual void hostAfterBanner(uint8_t value) = 0;
  /// The directory prefix to which a file name is appended directly.
  virtual const char* hostDirectory() = 0;
  /// The clock value the draw is seeded from: the time in seconds, its low 16 bits differing
  /// from run to run (a host may mix more into them than the seconds).
  virtual int32_t hostClock() = 0;
  /// Seeds the pseudo-random generator.
  virtual void hostSeedRandom(uint16_t seed) = 0;
  /// Draws the next non-negative pseudo-random number from the generator.
  virtual int16_t hostRandom() = 0;
  /// Jokes of the `count` in the file at `path` to leave out of the draw, the ones the caller was
  /// shown last: up to `room` of them into `jokes`, fewer than `count`; how many. A host that
  /// remembers nothing gives 0, and the draw is the plain one.
  virtual int16_t hostRecentJokes(const char* /*path*/, int16_t /*count*/, int16_t* /*jokes*/,
                                  int16_t /*room*/) {
    return 0;
  }
  /// Rows on the caller's screen, 1 or more; a host that cannot tell keeps the default.
  virtual int16_t hostScreenRows() { return kDefaultScreenRows; }
  /// Columns on the caller's screen, 1 or more; a host that cannot tell keeps the default.
  virtual int16_t hostScreenColumns() { return kDefaultScreenColumns; }

  /// Whether the caller's terminal shows plain text only, without colours or cursor moves (the
  /// host writes what the door draws as such a terminal can show it): the closing animation is
  /// then its words once, still, and the block is left out.
  virtual bool hostPlainText() { return false; }

  /// Whether a NUL-terminated piece from hostReadLine ends its line (with a newline).
  static bool endsLine(const char* piece) {
    const std::size_t length = std::strlen(piece);
    return length != 0 && piece[length - 1] == '\n';
  }
};

}  // namespace gag

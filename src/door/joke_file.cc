#include "door/joke_file.h"

#include <cstdint>
#include <cstring>

#include "door/display.h"

namespace gag {

namespace {

// The chosen joke's pieces in file order, up to the next separator line. Where the screen ends
// it reads a piece or two ahead, to tell a joke that still fits from one that must be cut.
class JokePieces {
 public:
  JokePieces(HostServices& host, DoorState& run, int16_t size, bool atLineStart)
      : host_(host), run_(run), size_(size), atLineStart_(atLineStart) {}

  /// The next piece into run.lineBuffer; false once the joke has ended.
  bool next() {
    if (ahead_ == 0) return read(run_.lineBuffer);
    std::memcpy(run_.lineBuffer, pending_[0], kPieceBytes);
    std::memcpy(pending_[0], pending_[1], kPieceBytes);
    --ahead_;
    return true;
  }

  /// Whether at least `count` (1 or 2) more pieces follow the one in hand.
  bool followedBy(int count) {
    while (ahead_ < count && read(pending_[ahead_])) ++ahead_;
    return ahead_ >= count;
  }

 private:
  bool read(char* buffer) {
    if (ended_) return false;
    if (host_.hostReadLine(buffer, size_, run_.jokeStream) == nullptr) {
      ended_ = true;
    } else if (atLineStart_ && buffer[0] == '_') {
      // The file is still read to its end, so a run takes as long whichever joke it shows.
      host_.hostSkipToSeparator(buffer, kLineBufferSize, run_.jokeStream, INT32_MAX,
                                HostServices::endsLine(buffer));
      ended_ = true;
    } else {
      atLineStart_ = HostServices::endsLine(buffer);
    }
    return !ended_;
  }

  HostServices& host_;
  DoorState& run_;
  int16_t size_;
  bool atLineStart_;
  bool ended_ = false;
  int ahead_ = 0;
  char pending_[2][kPieceBytes] = {};
};

// Everything after the first read: the rest of the opening separator's line, the joke's pieces
// up to the next separator line, and the rest of the file passed over unread.
void showJokeAfterSeparator(HostServices& host, DoorState& run) {
  run.displayRow = 1;  // the opening separator's row, never drawn
  // A separator is a whole line: the pieces that continue a long one are part of it.
  bool atLineStart = HostServices::endsLine(run.lineBuffer);
  while (!atLineStart) {
    if (host.hostReadLine(run.lineBuffer, kLineBufferSize, run.jokeStream) == nullptr) return;
    atLineStart = HostServices::endsLine(run.lineBuffer);
  }
  const int16_t width = layoutWidth(host);
  const JokeRows rows = jokeRowsFor(host.hostScreenRows());
  JokePieces pieces(host, run, pieceBufferSize(width), atLineStart);
  bool cut = false;
  while (pieces.next()) {
    // Rows grow without limit but stop at the largest a 16-bit row holds,
    // rather than wrap to rows above the screen.
    if (run.displayRow < INT16_MAX) ++run.displayRow;
    if (cut || run.displayRow > rows.last) continue;
    if (run.displayRow == rows.cut && pieces.followedBy(rows.last - rows.cut + 1)) {
      // More of the joke than the rows above the animation hold: the caller is told so.
      cut = true;
      showJokeLine(host, run, markedPiece(host, run.lineBuffer, width).c_str(), run.displayRow);
    } else {
      showJokeLine(host, run, run.lineBuffer, run.displayRow);
    }
  }
}

}  // namespace

void openJokeFile(HostServices& host, DoorState& run) {
  run.jokeStream = host.hostOpenText(run.jokePath.c_str(), "r");
}

void readChosenJoke(HostServices& host, DoorState& run) {
  // The host passes over the lines before the chosen joke without handing them out.
  const int32_t found = host.hostSkipToSeparator(run.lineBuffer, kLineBufferSize, run.jokeStream,
                                                 run.targetJoke, true);
  if (run.targetJoke >= 1 && found == run.targetJoke) showJokeAfterSeparator(host, run);
  host.hostCloseText(run.jokeStream);
  run.jokeStream = kNoTextFile;
}

int16_t countJokes(HostServices& host, const char* path) {
  char piece[kPieceBytes];
  const TextHandle file = host.hostOpenText(path, "r");
  const int32_t count = host.hostSkipToSeparator(piece, kLineBufferSize, file, INT32_MAX, true);
  host.hostCloseText(file);
  return static_cast<int16_t>(count < INT16_MAX ? count : INT16_MAX);
}

}  // namespace gag

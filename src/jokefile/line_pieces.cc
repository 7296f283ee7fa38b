#include "jokefile/line_pieces.h"

#include <algorithm>

#include "jokefile/check_wording.h"

namespace gag::jokes {

void LinePieces::start(uint64_t columns) {
  if (piece_ > 0 && piece_ + columns > kPieceWidth) close();
  piece_ += columns;
  total_ += columns;
}

void LinePieces::singles(uint64_t count) {
  while (count > 0) {
    if (piece_ >= kPieceWidth) close();
    const uint64_t take = std::min(count, kPieceWidth - piece_);
    piece_ += take;
    total_ += take;
    count -= take;
  }
}

void LinePieces::grow(uint64_t added, uint64_t columns) {
  total_ += added;
  piece_ += added;
  // The door keeps a cluster whole: grown past the piece, it moves to the next one.
  if (piece_ > kPieceWidth && piece_ > columns) {
    piece_ -= columns;
    close();
    piece_ = columns;
  }
}

void LinePieces::close() {
  if (runCount_ > 0 && runs_[runCount_ - 1].width == piece_) {
    ++runs_[runCount_ - 1].count;
  } else if (runCount_ < runs_.size()) {
    runs_[runCount_++] = Run{piece_, 1};
  } else {
    moreRuns_ = true;
  }
  ++closed_;
  from_ += piece_;
  piece_ = 0;
}

void LinePieces::end(bool newline) {
  lastFrom_ = from_;
  if (newline && piece_ >= kPieceWidth) {
    // The LF counts a column as every control does: after a full piece it is a row alone.
    close();
    lineEndAlone_ = true;
    lastFrom_ = from_;
    ++closed_;
  } else if (newline || piece_ > 0) {
    close();
  }
}

std::string LinePieces::widths() const {
  std::string out;
  for (std::size_t i = 0; i < runCount_; ++i) {
    if (i > 0) out += " + ";
    if (runs_[i].count > 1) out += std::to_string(runs_[i].count) + " x ";
    out += std::to_string(runs_[i].width);
  }
  if (moreRuns_) out += " + ...";
  if (lineEndAlone_) out += " + an empty row for the line end";
  return out;
}

}  // namespace gag::jokes

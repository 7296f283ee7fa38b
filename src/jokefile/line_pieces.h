// How the door cuts a line of a joke into pieces, one a row: at most 76
// columns each, a grapheme cluster never split (a wide character that does not
// fit starts the next piece), the line end taking a column of the last piece.
// Fed the line's clusters as their columns are known; keeps counters only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace gag::jokes {

class LinePieces {
 public:
  /// A cluster of `columns` columns starts.
  void start(uint64_t columns);
  /// `count` clusters of one column each.
  void singles(uint64_t count);
  /// The cluster in hand grew by `added` columns, to `columns` in all.
  void grow(uint64_t added, uint64_t columns);
  /// The line ends, with its LF when `newline`.
  void end(bool newline);
  /// Back to an empty line.
  void clear() { *this = LinePieces(); }

  /// After end(): the rows the line takes.
  uint64_t rows() const { return closed_; }
  /// After end(): where the piece that holds the line end starts, 0-based; with lineEndAlone()
  /// the line end is a piece of its own.
  uint64_t lastFrom() const { return lastFrom_; }
  /// After end(): the line end came after a full piece and takes a row of its own.
  bool lineEndAlone() const { return lineEndAlone_; }
  /// After end(): the pieces' widths, "76 + 24", "2 x 76 + 1", "75 + 4",
  /// "76 + an empty row for the line end".
  std::string widths() const;

 private:
  void close();

  struct Run {
    uint64_t width = 0, count = 0;
  };
  uint64_t piece_ = 0;  // columns of the piece in hand
  uint64_t total_ = 0;  // columns of the line so far
  uint64_t from_ = 0;   // where the piece in hand starts
  uint64_t lastFrom_ = 0;
  uint64_t closed_ = 0;
  std::array<Run, 4> runs_{};  // the pieces' widths in runs, the first few
  std::size_t runCount_ = 0;
  bool moreRuns_ = false;  // more than runs_ holds
  bool lineEndAlone_ = false;
};

}  // namespace gag::jokes

// The caller's terminal saying where its cursor is: the door asks (DSR 6)
// with the cursor sent far down-right, where a terminal stops it on its last
// row and column, and the answer (CPR, "ESC [ row ; column R") comes back
// among the caller's keys, from which it is taken out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace gag {

/// The cursor far down-right, then the question where it is.
inline constexpr char kCursorReportRequest[] = "\x1b[999;999H\x1b[6n";

/// Hides the cursor (DEC private mode 25).
inline constexpr char kHideCursor[] = "\x1b[?25l";
/// Shows the cursor again.
inline constexpr char kShowCursor[] = "\x1b[?25h";

/// Where a terminal said its cursor is, both counted from 1.
struct CursorReport {
  int row = 0;
  int column = 0;
  bool operator==(const CursorReport&) const = default;
};

class CursorReportScanner {
 public:
  /// Takes the caller's bytes and removes from them the reports still expected (even one split
  /// across calls); the start of a report still coming is held back until the rest, or until
  /// it turns out to be none. Once all came, bytes pass untouched. Gives where in `data` the
  /// first report of all stood when this call found it, else npos.
  std::size_t scan(std::string& data);
  /// How many reports to take out, one for each question asked; 1 unless told.
  void expect(std::size_t reports) { wanted_ = reports; }
  /// The first report, once one came.
  std::optional<CursorReport> report() const {
    return reports_.empty() ? std::nullopt : std::optional<CursorReport>(reports_.front());
  }
  /// The reports that came, in the order they came: the order the questions went.
  const std::vector<CursorReport>& reports() const { return reports_; }
  /// Bytes held back as the possible start of a report, handed back when no more will come.
  std::string release();

 private:
  std::string held_;
  std::vector<CursorReport> reports_;
  std::size_t wanted_ = 1;
};

}  // namespace gag

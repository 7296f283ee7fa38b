// What the door draws, as a terminal without ANSI can show it: text where it
// would stand, reached with blanks and line ends alone. Colours and every other
// escape sequence are dropped, a cursor-forward is a move like any other, and
// text drawn again where something was already written (a fade's later steps,
// the cursor parked on row 2) is not written again, only what reaches past it:
// the caller's cursor only ever moves on. A line end goes out only once something stands below it.
#pragma once

#include <string>
#include <string_view>

#include "wire/terminal_text.h"

namespace gag {

class PlainRendition {
 public:
  /// Text for a terminal of `charset`, whose columns measure what is written.
  explicit PlainRendition(TerminalCharset charset) : charset_(charset) {}

  /// Measures what is written for a terminal of `charset` from now on.
  void setCharset(TerminalCharset charset) { charset_ = charset; }
  /// Where the next text goes, both counted from 1; the page's row 1 starts on a line of its
  /// own.
  void moveTo(int column, int row);
  /// Appends to `out` what of `text` (UTF-8 as the door prints it) shows from the place last
  /// moved to: only printable text, blanks and LF.
  void append(std::string_view text, std::string& out);
  /// Ends the line written last, if anything stands on it; what comes next starts a line.
  void endLine(std::string& out);

 private:
  /// Writes the printable run `text` at the current place, or passes over it.
  void write(std::string_view text, std::string& out);

  enum class Escape { kNone, kStart, kSequence };

  TerminalCharset charset_;
  int row_ = 1, column_ = 1;        // where the door's next character goes
  int outRow_ = 1, outColumn_ = 1;  // where the caller's cursor stands
  bool started_ = false;            // the first line end, off the board's own last line
  Escape escape_ = Escape::kNone;   // inside an escape sequence that may span prints
  int parameter_ = 0;               // a sequence's first number, for a cursor-forward
};

}  // namespace gag

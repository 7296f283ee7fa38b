// The caller's screen, emulated: libvterm fed the bytes the door sent, read
// back cell by cell; and the bytes of an asciicast recording, to feed it.
// Used by the tests and by the picture renderer, so it knows nothing of
// GoogleTest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace gag::test {

/// One cell as the terminal holds it.
struct ScreenCell {
  char32_t ch = U' ';  ///< The character; a space for a cell never written.
  int fg = -1;         ///< Palette index 0-15, or -1 for the default foreground.
  int bg = -1;         ///< Palette index 0-15, or -1 for the default background.
  bool bold = false;
};

/// A cursor position, counted from 1 like ANSI's.
struct ScreenPos {
  int row = 0;
  int column = 0;
  bool operator==(const ScreenPos&) const = default;
};

/// A UTF-8 ANSI terminal of `rows` x `columns`, blank, cursor at 1,1.
class VtScreen {
 public:
  explicit VtScreen(int rows = 25, int columns = 80);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  /// Interprets `bytes` as the terminal would on receiving them.
  void feed(std::string_view bytes);
  /// The cell at `row`, `column` (from 1); a default blank outside the screen.
  ScreenCell cell(int row, int column) const;
  /// Row `row` as UTF-8, one character per column, all columns.
  std::string rowText(int row) const;
  /// Row `row` from column `from` on as a reader sees it: each cell's character with the marks
  /// the terminal joined to it, a wide character once, blanks at either end left out;
  /// `*firstColumn` is where the text starts (0 for a blank row).
  std::string rowGlyphs(int row, int* firstColumn, int from = 1) const;
  /// Where the cursor is.
  ScreenPos cursor() const;
  /// Whether the cursor shows (it does until told to hide, ESC [ ? 25 l).
  bool cursorVisible() const { return cursorVisible_; }
  /// How many rows have scrolled off the top so far.
  int scrolledRows() const { return scrolledRows_; }
  /// What the terminal has answered so far (a cursor position asked for), taken once.
  std::string takeAnswers();
  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  int rows_;
  int columns_;
  VTerm* vt_;
  VTermScreen* screen_;
  bool cursorVisible_ = true;
  int scrolledRows_ = 0;
  std::string answers_;
};

/// `c` as UTF-8.
std::string utf8Of(char32_t c);

/// What a shell handed `screen` back would find amiss: the cursor not at column 1 below every
/// row written on, or attributes left set (a character is written to see); empty when tidy.
std::string untidyEnd(VtScreen& screen);

/// One output event of an asciicast v2 recording.
struct CastEvent {
  double seconds = 0;
  std::string text;  ///< UTF-8, unescaped.
};

/// The output events of an asciicast v2 file's text; false when a line is not an event.
bool readCastEvents(std::string_view file, std::vector<CastEvent>* events);

}  // namespace gag::test

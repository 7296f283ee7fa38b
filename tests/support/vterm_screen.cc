/*
 * Runs bytes through libvterm to get the screen a terminal would show, answers questions about its
 * cells, rows and cursor, and reads asciicast recordings into timed output events. As feed
 * advances the screen, callbacks set up in the constructor note cursor visibility, rows scrolled
 * off and answers. Positions count from 1 here and from 0 in libvterm, so each query converts
 * them. untidyEnd writes on the screen it judges, so checks of the final picture belong before it.
 */
#include "vterm_screen.h"

#include <vterm.h>

#include <cstdint>
#include <cstdlib>

namespace gag::test {

namespace {

// The standard 16 ANSI colours, as libvterm's default palette holds them; an
// RGB colour (which our door never sends) is matched back to its index.
int paletteIndex(const VTermScreen* screen, VTermColor color) {
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
  // The same screen turns each entry into RGB, so like is compared with like; the lowest matching
  // index wins.
  for (int i = 0; i < 16; ++i) {
    VTermColor entry;
    vterm_color_indexed(&entry, static_cast<uint8_t>(i));
    vterm_screen_convert_color_to_rgb(screen, &entry);
    if (entry.rgb.red == color.rgb.red && entry.rgb.green == color.rgb.green &&
        entry.rgb.blue == color.rgb.blue) {
      return i;
    }
  }
  return 16;  // not one of the sixteen: no test expects it
}

// Here `user` is the address of the flag itself, which the lambda in the constructor passes on,
// not the VtScreen.
int onTermProp(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    *static_cast<bool*>(user) = value->boolean != 0;
  }
  return 1;
}

}  // namespace

VtScreen::VtScreen(int rows, int columns)
    : rows_(rows), columns_(columns), vt_(vterm_new(rows, columns)) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // Only the callbacks that watch: the cursor's visibility, rows scrolled off, answers sent.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      return onTermProp(prop, value, &static_cast<VtScreen*>(user)->cursorVisible_);
    };
    c.sb_pushline = [](int, const VTermScreenCell*, void* user) {
      ++static_cast<VtScreen*>(user)->scrolledRows_;
      return 1;
    };
    return c;
  }();
  // libvterm keeps both pointers and copies neither, which is why the table is static and why this
  // object must stay at its address while vt_ lives.
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_output_set_callback(
      vt_,
      [](const char* bytes, size_t length, void* user) {
        static_cast<VtScreen*>(user)->answers_.append(bytes, length);
      },
      this);
  // Follows the callbacks so that the cursor visibility announced by the reset reaches
  // cursorVisible_.
  vterm_screen_reset(screen_, 1);
}

std::string VtScreen::takeAnswers() {
  std::string answers;
  // The swap leaves answers_ empty, so each answer is handed out once.
  answers.swap(answers_);
  return answers;
}

VtScreen::~VtScreen() { vterm_free(vt_); }

void VtScreen::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

ScreenCell VtScreen::cell(int row, int column) const {
  ScreenCell out;
  // A position off the grid gives a default ScreenCell and never reaches libvterm.
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return out;
  VTermScreenCell raw{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
  // A cell never written holds 0 and reads as a space, so erased and blank cells look alike. Only
  // the base character is taken; rowGlyphs also keeps combining marks.
  out.ch = raw.chars[0] == 0 ? U' ' : static_cast<char32_t>(raw.chars[0]);
  out.bold = raw.attrs.bold != 0;
  // -1 stands for the terminal's default colour. It is tested first because paletteIndex would
  // look for a default colour among the sixteen.
  out.fg = VTERM_COLOR_IS_DEFAULT_FG(&raw.fg) ? -1 : paletteIndex(screen_, raw.fg);
  out.bg = VTERM_COLOR_IS_DEFAULT_BG(&raw.bg) ? -1 : paletteIndex(screen_, raw.bg);
  return out;
}

std::string VtScreen::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) text += utf8Of(cell(row, column).ch);
  return text;
}

// Blanks before the first ink are skipped, those after it are kept, and the tail is cut at
// lastInk. From column 1, two spaces, "ab c" and more spaces give "ab c" with firstColumn 3; a
// blank row gives an empty string and 0.
std::string VtScreen::rowGlyphs(int row, int* firstColumn, int from) const {
  std::string text;
  std::size_t lastInk = 0;
  *firstColumn = 0;
  for (int column = from; column <= columns_; ++column) {
    VTermScreenCell raw{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
    if (raw.chars[0] == static_cast<uint32_t>(-1)) continue;  // the right half of a wide one
    const bool blank = raw.chars[0] == 0 || raw.chars[0] == ' ';
    if (blank && *firstColumn == 0) continue;
    if (*firstColumn == 0) *firstColumn = column;
    if (blank) {
      text += ' ';
      continue;
    }
    // One cell can hold a base character with combining marks behind it; a 0 ends the list.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) {
      text += utf8Of(static_cast<char32_t>(raw.chars[i]));
    }
    // Counts bytes of UTF-8, not columns, as the resize below needs.
    lastInk = text.size();
  }
  text.resize(lastInk);
  return text;
}

ScreenPos VtScreen::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return ScreenPos{pos.row + 1, pos.col + 1};
}

std::string untidyEnd(VtScreen& screen) {
  int lowest = 0;
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      const ScreenCell c = screen.cell(row, column);
      // A coloured background counts as written even under a space; a plain space does not.
      if (c.ch != U' ' || c.bg != -1) lowest = row;
    }
  }
  const ScreenPos at = screen.cursor();
  std::string wrong;
  // Tidy means column 1 of a row below everything written. On a blank screen lowest is 0, so row 1
  // passes.
  if (at.row <= lowest || at.column != 1) {
    wrong += "cursor at " + std::to_string(at.row) + "," + std::to_string(at.column) +
             " with row " + std::to_string(lowest) + " written on; ";
  }
  // Attributes left set show only on what is printed next, so an X is printed and its cell
  // inspected.
  screen.feed("X");
  const ScreenCell x = screen.cell(at.row, at.column);
  if (x.fg != -1 || x.bg != -1 || x.bold) {
    wrong += "attributes left set: fg " + std::to_string(x.fg) + " bg " + std::to_string(x.bg) +
             (x.bold ? " bold" : "");
  }
  return wrong;
}

// The first byte's high bits tell the length, and each byte after it carries six bits. U+2588
// takes the three-byte branch: 0xe0 | 2, 0x80 | 0x16, 0x80 | 0x08, giving e2 96 88.
std::string utf8Of(char32_t c) {
  std::string out;
  const auto v = static_cast<uint32_t>(c);
  if (v < 0x80) {
    out += static_cast<char>(v);
  } else if (v < 0x800) {
    out += static_cast<char>(0xc0 | (v >> 6));
    out += static_cast<char>(0x80 | (v & 0x3f));
  } else if (v < 0x10000) {
    out += static_cast<char>(0xe0 | (v >> 12));
    out += static_cast<char>(0x80 | ((v >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (v & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (v >> 18));
    out += static_cast<char>(0x80 | ((v >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((v >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (v & 0x3f));
  }
  return out;
}

namespace {

// A small reader for the one shape of line an asciicast event has: [number, "type", "text"].
class LineReader {
 public:
  explicit LineReader(std::string_view line) : s_(line) {}

  // Moves past the character only on a match; after a mismatch just the spaces before it are used
  // up.
  bool symbol(char c) {
    skipSpaces();
    if (at_ >= s_.size() || s_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool number(double* value) {
    skipSpaces();
    // strtod needs a terminating NUL, which a view does not promise, hence the copy.
    const std::string rest(s_.substr(at_));
    char* end = nullptr;
    *value = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str()) return false;
    at_ += static_cast<size_t>(end - rest.c_str());
    return true;
  }
  // True only once the closing quote is read. A line that ends earlier gives false, with `out`
  // partly filled.
  bool string(std::string* out) {
    if (!symbol('"')) return false;
    out->clear();
    while (at_ < s_.size()) {
      const char c = s_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (at_ >= s_.size()) return false;
      const char e = s_[at_++];
      switch (e) {
        case 'b':
          *out += '\b';
          break;
        case 'f':
          *out += '\f';
          break;
        case 'n':
          *out += '\n';
          break;
        case 'r':
          *out += '\r';
          break;
        case 't':
          *out += '\t';
          break;
        case 'u': {
          uint32_t unit = 0;
          if (!hex4(&unit)) return false;
          if (unit >= 0xd800 && unit < 0xdc00) {  // a surrogate pair: the low half follows
            uint32_t low = 0;
            if (s_.substr(at_, 2) != "\\u") return false;
            at_ += 2;
            if (!hex4(&low)) return false;
            // Each half adds ten bits: d83d and de00 give 0x10000 + 0xf400 + 0x200 = 0x1f600.
            unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
          }
          *out += utf8Of(static_cast<char32_t>(unit));
          break;
        }
        default:
          *out += e;  // '"', '\\' and '/'
      }
    }
    return false;
  }
  bool atEnd() {
    skipSpaces();
    return at_ == s_.size();
  }

 private:
  void skipSpaces() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r')) ++at_;
  }
  bool hex4(uint32_t* value) {
    // Checked once up front, so the loop can take four characters without looking at the end
    // again.
    if (at_ + 4 > s_.size()) return false;
    *value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[at_++];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      *value = *value * 16 + static_cast<uint32_t>(digit);
    }
    return true;
  }

  std::string_view s_;
  size_t at_ = 0;
};

}  // namespace

// The first line must open with a brace and is not parsed further. On a malformed line the result
// is false, and `events` keeps what came before it.
bool readCastEvents(std::string_view file, std::vector<CastEvent>* events) {
  events->clear();
  bool header = true;
  while (!file.empty()) {
    const size_t end = file.find('\n');
    const std::string_view line = file.substr(0, end);
    file = end == file.npos ? std::string_view() : file.substr(end + 1);
    if (header) {
      if (line.empty() || line[0] != '{') return false;
      header = false;
      continue;
    }
    if (line.empty()) continue;
    LineReader reader(line);
    CastEvent event;
    std::string type;
    // Each call starts where the one before stopped, so the order of these tests is the grammar.
    // Text after the closing bracket fails the line.
    if (!reader.symbol('[') || !reader.number(&event.seconds) || !reader.symbol(',') ||
        !reader.string(&type) || !reader.symbol(',') || !reader.string(&event.text) ||
        !reader.symbol(']') || !reader.atEnd()) {
      return false;
    }
    // Events of other types must parse too but are then dropped.
    if (type == "o") events->push_back(std::move(event));
  }
  // The flag is still set only when there was no line at all, so an empty file is refused.
  return !header;
}

}  // namespace gag::test

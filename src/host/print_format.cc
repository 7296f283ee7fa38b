#include "host/print_format.h"

#include <charconv>

namespace gag {

std::string_view cursorPosition(CursorText& text, int column, int row) {
  // Spelled out rather than formatted by snprintf: this runs twice a frame, and printf's
  // machinery is a lot of code to bring back into the cache after every pause.
  char* const begin = text.data();
  char* const last = text.data() + text.size();
  begin[0] = '\x1b';
  begin[1] = '[';
  char* end = std::to_chars(begin + 2, last, row).ptr;
  *end++ = ';';
  end = std::to_chars(end, last, column).ptr;
  *end++ = 'H';
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

}  // namespace gag

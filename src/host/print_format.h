// The bytes every host sends for the door's print and cursor calls, spelled
// the same way on every platform.
#pragma once

#include <array>
#include <string_view>

namespace gag {

/// Room for one cursor-position sequence.
using CursorText = std::array<char, 24>;

/// "ESC [ row ; column H" in `text`, for a `column` and `row` counted from 1 (both at least 1).
std::string_view cursorPosition(CursorText& text, int column, int row);

/// Calls `emit` with `format` in order, its one "%s" (when `argument` is given) replaced by
/// `argument` byte for byte; any other '%' goes out as it is.
template <class Emit>
void emitFormatted(const char* format, const char* argument, Emit&& emit) {
  const std::string_view f(format);
  const std::size_t at = argument != nullptr ? f.find("%s") : f.npos;
  if (at == f.npos) {
    emit(f);
    return;
  }
  emit(f.substr(0, at));
  emit(std::string_view(argument));
  emit(f.substr(at + 2));
}

}  // namespace gag

/*
 * Parses decimal integers strictly, and checks for digit-only text without converting it, so
 * length cannot overflow.
 */
#include "wire/whole_number.h"

#include <algorithm>
#include <charconv>

namespace gag {

std::optional<int> parseWholeNumber(std::string_view text, int minimum, int maximum) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Overflow shows in ec; ptr short of end means trailing text, as in "12x".
  if (text.empty() || ec != std::errc() || ptr != end || value < minimum || value > maximum) {
    return std::nullopt;
  }
  return value;
}

bool isDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace gag

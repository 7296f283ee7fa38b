/*
 * Runs a table of texts and bounds through parseWholeNumber, which gives an int only when the
 * entire text is a number within the bounds, and then checks isDigits, which looks at the
 * characters and not at the size of the number.
 */
#include "wire/whole_number.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace gag {
namespace {

// Both bounds are inclusive, and an empty value means the text must be refused.
struct NumberCase {
  const char* text;
  int minimum;
  int maximum;
  std::optional<int> value;
};

// The one reader behind options, drop files and the joke tool: all of the text, or nothing.
TEST(WholeNumber, TakesAllOfTheTextOrNothing) {
  // 2147483647 is the largest int and passes, while one more is refused rather than wrapped or
  // clamped.
  const NumberCase cases[] = {
      {"0", INT_MIN, INT_MAX, 0},
      {"42", 0, INT_MAX, 42},
      {"-1", INT_MIN, INT_MAX, -1},
      {"-1", 0, INT_MAX, std::nullopt},
      {"2147483647", INT_MIN, INT_MAX, INT_MAX},
      {"2147483648", INT_MIN, INT_MAX, std::nullopt},
      {"-2147483649", INT_MIN, INT_MAX, std::nullopt},
      {"007", 0, INT_MAX, 7},
      {"", INT_MIN, INT_MAX, std::nullopt},
      {"-", INT_MIN, INT_MAX, std::nullopt},
      {"+5", INT_MIN, INT_MAX, std::nullopt},
      {" 5", INT_MIN, INT_MAX, std::nullopt},
      {"5 ", INT_MIN, INT_MAX, std::nullopt},
      {"5x", INT_MIN, INT_MAX, std::nullopt},
      {"0x10", INT_MIN, INT_MAX, std::nullopt},
      {"1.5", INT_MIN, INT_MAX, std::nullopt},
      {"20", 20, 200, 20},
      {"200", 20, 200, 200},
      {"19", 20, 200, std::nullopt},
      {"201", 20, 200, std::nullopt},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(parseWholeNumber(c.text, c.minimum, c.maximum), c.value)
        << "'" << c.text << "' in [" << c.minimum << ", " << c.maximum << "]";
  }
}

TEST(WholeNumber, DigitsOfAnyLength) {
  EXPECT_TRUE(isDigits("0"));
  // Too long for an int, yet still digits.
  EXPECT_TRUE(isDigits("99999999999999999999999"));
  EXPECT_FALSE(isDigits(""));
  EXPECT_FALSE(isDigits("-1"));
  EXPECT_FALSE(isDigits("1 2"));
}

}  // namespace
}  // namespace gag

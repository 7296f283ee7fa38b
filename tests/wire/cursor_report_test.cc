/*
 * Checks that a terminal's cursor position report is taken out of the caller's input while the
 * other bytes go on to the door in order. Each case sends its reads through one scanner, which
 * edits a read in place and may hold back bytes that could begin a report.
 */
#include "wire/cursor_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gag {
namespace {

struct ScanCase {
  const char* name;
  std::vector<std::string> reads;  // what the caller sent, read by read
  std::optional<CursorReport> report;
  std::string keys;  // what is left for the door's keys, the held bytes released at the end
};

TEST(CursorReportScanner, TakesTheReportOutOfTheCallersBytes) {
  const ScanCase cases[] = {
      {"alone", {"\x1b[24;80R"}, CursorReport{24, 80}, ""},
      {"between keys", {"a\x1b[50;132Rb\r"}, CursorReport{50, 132}, "ab\r"},
      {"split in three", {"\x1b", "[2", "0;60R\r"}, CursorReport{20, 60}, "\r"},
      {"the DEC private form", {"\x1b[?25;80R"}, CursorReport{25, 80}, ""},
      {"an arrow key first", {"\x1b[A\x1b[24;80R"}, CursorReport{24, 80}, "\x1b[A"},
      {"only the first report", {"\x1b[24;80R\x1b[1;1R"}, CursorReport{24, 80}, "\x1b[1;1R"},
      {"no report", {"hello\r"}, std::nullopt, "hello\r"},
      {"an escape alone, released", {"x\x1b"}, std::nullopt, "x\x1b"},
      {"a report cut short, released", {"\x1b[24;8"}, std::nullopt, "\x1b[24;8"},
      {"a row of 0 is none", {"\x1b[0;80R"}, std::nullopt, "\x1b[0;80R"},
      {"no column", {"\x1b[24;R"}, std::nullopt, "\x1b[24;R"},
      {"another final byte", {"\x1b[24;80H"}, std::nullopt, "\x1b[24;80H"},
      {"numbers too long", {"\x1b[1234567;80R"}, std::nullopt, "\x1b[1234567;80R"},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    CursorReportScanner scanner;
    std::string keys;
    for (std::string read : c.reads) {
      scanner.scan(read);
      keys += read;
    }
    // No later byte comes to settle a lone escape or an unfinished \x1b[24;8, so without the
    // release they would be missing from the keys.
    keys += scanner.release();
    EXPECT_EQ(scanner.report(), c.report);
    EXPECT_EQ(keys, c.keys);
  }
}

}  // namespace
}  // namespace gag

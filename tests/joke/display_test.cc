/*
 * Pins the banner, the centring rule and the fade-in of one joke line. RecordingHost takes the
 * calls and gives them back in two forms: the transcript, one escaped text per call in order, and
 * the output, the printed bytes with their formats filled in. The fade test checks both, since a
 * format string and its argument can look right apart and still print wrongly.
 */
#include "joke/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_host.h"

namespace gag {
namespace {

using test::RecordingHost;
using Transcript = std::vector<std::string>;

TEST(Display, HeaderIsBannerThenBlockWithTheCursorParkedOnIt) {
  RecordingHost host;
  drawHeader(host);
  EXPECT_EQ(host.transcript(), test::headerTranscript());
}

TEST(Display, BannerFillsExactlyEightyColumns) {
  std::string printable;
  const std::string banner = kBanner;
  for (size_t i = 0; i < banner.size(); ++i) {
    if (banner[i] == '\x1b') {
      // Jumps to the 'm' that ends a colour sequence, so the loop's ++i goes on with the first
      // byte after it. Each escape in the banner has to end in 'm' for this count to work.
      i = banner.find('m', i);
    } else if (banner[i] != '\x0c') {
      printable += banner[i];
    }
  }
  EXPECT_EQ(banner.size(), 102u);
  EXPECT_EQ(printable.size(), 80u);
}

TEST(Display, LinesAreCentredOnTheirByteLength) {
  struct Case {
    std::string line;
    int16_t column;
  };
  // The column is 41 minus half the byte length, rounded down, with the newline counted: "abcde\n"
  // is 6 bytes, 41 - 3 = 38, while "abcde" is 5 bytes, 41 - 2 = 39.
  const Case cases[] = {
      {"\n", 41},
      {"a\n", 40},
      {"abcde\n", 38},
      {"abcde", 39},
      {std::string(75, 'x') + "\n", 3},
      {std::string(76, 'x'), 3},
      {"\x1b[31mred\x1b[0m\n", 35},  // escape bytes count too
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lineStartColumn(c.line.c_str()), c.column) << test::printable(c.line);
  }
}

TEST(Display, EachLineFadesInThreeStepsWithAPauseAfterEach) {
  RecordingHost host;
  RunState run;
  run.settings.lineDelay = -1;  // handed on unchanged, widened with its sign
  showJokeLine(host, run, "100% sure\n", 5);
  EXPECT_EQ(host.transcript(), (Transcript{
                                   "goto 36,5",
                                   R"(print "\e[1m\e[1;30m%s" "100% sure\n")",
                                   "goto 1,2",
                                   "delay -1",
                                   "goto 36,5",
                                   R"(print "\e[0m%s" "100% sure\n")",
                                   "goto 1,2",
                                   "delay -1",
                                   "goto 36,5",
                                   R"(print "\e[40m\e[0;1m%s" "100% sure\n")",
                                   "goto 1,2",
                                   "delay -1",
                               }));
  // The per cent sign reaches the caller as text, never as a conversion.
  EXPECT_EQ(host.output(),
            "\x1b[1m\x1b[1;30m100% sure\n\x1b[0m100% sure\n\x1b[40m\x1b[0;1m100% sure\n");
}

TEST(Display, RowsBelowTheScreenGoOutUnchanged) {
  RecordingHost host;
  RunState run;
  showJokeLine(host, run, "x\n", 250);
  EXPECT_EQ(host.transcript().front(), "goto 40,250");
}

}  // namespace
}  // namespace gag

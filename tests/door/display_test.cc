#include "door/display.h"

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
  DoorState run;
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

// A line end sent on the screen's last row scrolls the screen, once per fade step.
TEST(Display, NothingIsDrawnWhereItWouldScrollOrFallOffTheScreen) {
  struct Case {
    const char* name;
    int16_t screenRows;
    int16_t row;
    const char* line;
    const char* goTo;   // the place of every step, or "" for a line not drawn
    const char* shown;  // what each step prints after its colour
  };
  const Case cases[] = {
      {"above the last row: as it is", 25, 24, "abcde\n", "goto 38,24", "abcde\n"},
      {"on the last row: no line end, same column", 25, 25, "abcde\n", "goto 38,25", "abcde"},
      {"on the last row of a short screen", 24, 24, "abcde\n", "goto 38,24", "abcde"},
      {"a last line without line end", 25, 25, "abcde", "goto 39,25", "abcde"},
      {"an empty line on the last row", 25, 25, "\n", "goto 41,25", ""},
      {"below the screen: nothing, no pause", 25, 26, "abcde\n", "", ""},
      {"far below a short screen", 24, 250, "x\n", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    host.setScreenRows(c.screenRows);
    DoorState run;
    run.settings.lineDelay = 7;
    showJokeLine(host, run, c.line, c.row);
    if (*c.goTo == '\0') {
      EXPECT_EQ(host.transcript(), Transcript{});
      continue;
    }
    EXPECT_EQ(host.callsStartingWith(c.goTo), Transcript(3, c.goTo));
    EXPECT_EQ(host.callsStartingWith("goto").size(), 6u);
    EXPECT_EQ(host.callsStartingWith("delay"), Transcript(3, "delay 7"));
    const std::string s = c.shown;
    EXPECT_EQ(host.output(), "\x1b[1m\x1b[1;30m" + s + "\x1b[0m" + s + "\x1b[40m\x1b[0;1m" + s);
  }
}

}  // namespace
}  // namespace gag

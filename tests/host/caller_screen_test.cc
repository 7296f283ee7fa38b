/*
 * Checks how a screen size is settled from reports that may disagree or be missing. Rows and
 * columns are chosen separately, so one size can come from two sources, and the description then
 * names both. A half that nobody reports falls back to 24 rows or 80 columns.
 */
#include "host/caller_screen.h"

#include <gtest/gtest.h>

namespace gag {
namespace {

struct ChoiceCase {
  const char* name;
  ScreenReports reports;
  int rows;
  int columns;
  // Columns come first here, though the reports give rows first: {50, 132} reads "132x50".
  const char* described;
};

TEST(CallerScreen, EachHalfFromTheMostTrustedSideThatKnowsIt) {
  // A zero counts as not known, so {0, 60} gives only the width, and 70000 is cut to 32767.
  const ChoiceCase cases[] = {
      {"nothing tells", {}, 24, 80, "80x24/none"},
      {"the client's window first", {{50, 132}, {25, 80}, 20, {30, 100}}, 50, 132, "132x50/naws"},
      {"then the pty", {{}, {25, 80}, 20, {30, 100}}, 25, 80, "80x25/terminal"},
      {"then the page length; columns from the cursor",
       {{}, {}, 20, {30, 100}},
       20,
       100,
       "100x20/rows:dropfile,columns:cursor"},
      {"then the cursor", {{}, {}, 0, {30, 60}}, 30, 60, "60x30/cursor"},
      {"a client that knows only its width",
       {{0, 60}, {}, 0, {}},
       24,
       60,
       "60x24/rows:none,columns:naws"},
      {"a pty never given a size", {{}, {0, 0}, 0, {}}, 24, 80, "80x24/none"},
      {"too large for a row number", {{70000, 70000}, {}, 0, {}}, 32767, 32767,
       "32767x32767/naws"},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CallerScreen screen = chooseScreen(c.reports);
    EXPECT_EQ(screen.rows, c.rows);
    EXPECT_EQ(screen.columns, c.columns);
    EXPECT_EQ(describeScreen(screen), c.described);
  }
}

}  // namespace
}  // namespace gag

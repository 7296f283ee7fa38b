#include "host/posix/screen_size.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "test_support.h"

namespace gag {
namespace {

TEST(ScreenSize, ThePtysRowsUntilTheCallersSideReportsItsOwn) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 30;
  size.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const test::UniqueFd m(master), s(slave);
  ScreenSize screen(slave);
  EXPECT_EQ(screen.rows(), 30);
  size.ws_row = 24;  // the local terminal resized during the run
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  EXPECT_EQ(screen.rows(), 24);
  screen.setReportedRows(0);  // a client that does not know its height
  EXPECT_EQ(screen.rows(), 24);
  screen.setReportedRows(50);
  EXPECT_EQ(screen.rows(), 50);
  screen.setReportedRows(70000);
  EXPECT_EQ(screen.rows(), INT16_MAX);
}

TEST(ScreenSize, TwentyFiveRowsWhenNothingTells) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const test::UniqueFd r(ends[0]), w(ends[1]);
  EXPECT_EQ(ScreenSize(w.get()).rows(), 25);
  EXPECT_EQ(ScreenSize(-1).rows(), 25);
  // A pty that was never given a size says 0 rows.
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const test::UniqueFd m(master), s(slave);
  EXPECT_EQ(ScreenSize(slave).rows(), 25);
}

}  // namespace
}  // namespace gag

/*
 * Checks that ScreenSize reports a terminal's current rows and columns, and an empty extent where
 * there is no size to be had.
 */
#include "host/posix/screen_size.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "test_support.h"

namespace gag {
namespace {

TEST(ScreenSize, ThePtysSizeAsItIsNow) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 30;
  size.ws_col = 100;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const test::UniqueFd m(master), s(slave);
  const ScreenSize screen(slave);
  EXPECT_EQ(screen.extent(), (ScreenExtent{30, 100}));
  size.ws_row = 24;  // the local terminal resized during the run
  size.ws_col = 60;
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  // The same object is asked again, so a size remembered from construction would fail here.
  EXPECT_EQ(screen.extent(), (ScreenExtent{24, 60}));
}

TEST(ScreenSize, NothingKnownWithoutATerminalThatWasGivenASize) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const test::UniqueFd r(ends[0]), w(ends[1]);
  // A pipe is a valid descriptor but no terminal; -1 is no descriptor at all.
  EXPECT_EQ(ScreenSize(w.get()).extent(), ScreenExtent{});
  EXPECT_EQ(ScreenSize(-1).extent(), ScreenExtent{});
  int master = -1, slave = -1;
  // Without a winsize the new pty has 0 rows and 0 columns, which must count as unknown.
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const test::UniqueFd m(master), s(slave);
  EXPECT_EQ(ScreenSize(slave).extent(), ScreenExtent{});
}

}  // namespace
}  // namespace gag

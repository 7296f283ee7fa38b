/*
 * Checks the line a caller sees when a limit ends the run: where the caller goes next, the words
 * that fit it, and the row it is put on. The setup's flags give the next stop, and that stop
 * together with the end reason picks the text. An end by hang-up or signal has no text at all.
 */
#include "host/closing_notice.h"

#include <gtest/gtest.h>

#include <string>

namespace gag {
namespace {

TEST(ClosingNotice, WordedForWhereTheCallerGoesNext) {
  struct Case {
    const char* name;
    bool board, telnet, socket;
    NextStop next;
  };
  // A drop file decides before the connection does: with telnet and a socket also set, the caller
  // still goes back to the board.
  const Case cases[] = {
      {"a board's drop file", true, false, false, NextStop::kBoard},
      {"a board's drop file and its telnet socket", true, true, true, NextStop::kBoard},
      {"telnet without a drop file: a one-door board", false, true, true, NextStop::kEndOfCall},
      {"a socket without a drop file", false, false, true, NextStop::kEndOfCall},
      {"a local terminal", false, false, false, NextStop::kShell},
  };
  for (const Case& c : cases) {
    DoorSetup setup;
    setup.board = c.board;
    setup.telnet = c.telnet;
    setup.socket = c.socket;
    EXPECT_EQ(nextStopAfter(setup), c.next) << c.name;
  }
  EXPECT_STREQ(closingNoticeText(EndReason::kIdleLimit, NextStop::kBoard),
               "No key for too long: back to the board.");
  EXPECT_STREQ(closingNoticeText(EndReason::kTimeLimit, NextStop::kBoard),
               "Your time is up: back to the board.");
  for (const EndReason reason : {EndReason::kIdleLimit, EndReason::kTimeLimit}) {
    // Only the two limit reasons may enter this loop, since the others give a null pointer, which
    // a std::string cannot be built from.
    const std::string call = closingNoticeText(reason, NextStop::kEndOfCall);
    EXPECT_EQ(call.find("board"), std::string::npos) << call;
    EXPECT_NE(call.find("call ends"), std::string::npos) << call;
    const std::string local = closingNoticeText(reason, NextStop::kShell);
    EXPECT_EQ(local.find("board"), std::string::npos) << local;
    // One row, well inside the 80 columns.
    EXPECT_LT(call.size(), 80u);
  }
  for (const EndReason reason : {EndReason::kHangUp, EndReason::kSignal}) {
    EXPECT_EQ(closingNoticeText(reason, NextStop::kBoard), nullptr);
  }
}

// The row is one below the last one drawn, held to the screen's height: 24 of 25 gives 25, and 25
// of 25 stays at 25, over what is drawn there.
TEST(ClosingNotice, GoesBelowEverythingDrawnButNeverOffTheScreen) {
  EXPECT_EQ(closingNoticeRow(5, 25), 6);    // below an animation on row 5
  EXPECT_EQ(closingNoticeRow(24, 25), 25);  // the last row is still free
  EXPECT_EQ(closingNoticeRow(25, 25), 25);  // the animation took the last row
  EXPECT_EQ(closingNoticeRow(24, 24), 24);
  EXPECT_EQ(closingNoticeRow(0, 25), 1);  // nothing drawn yet
}

}  // namespace
}  // namespace gag

#include "door/closing_animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_host.h"

namespace gag {
namespace {

using test::RecordingHost;
using Transcript = std::vector<std::string>;

TEST(ClosingAnimation, EveryFrameHasItsLength) {
  const size_t lengths[kFrameCount] = {
      32, 31, 32, 33, 31, 31, 30, 40, 38, 36, 36, 36, 36, 31, 31, 31, 31, 31, 39, 41,
      47, 47, 47, 47, 50, 45, 50, 53, 53, 30, 24, 20, 13, 16, 17, 25, 28, 29, 37, 40,
      41, 42, 43, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 46, 48, 52, 57, 49, 44,
      49, 41, 41, 41, 36, 16, 34, 12, 20, 12, 23, 22, 21, 16, 16, 18, 17, 4};
  for (int i = 0; i < kFrameCount; ++i) {
    EXPECT_EQ(closingFrames[i].size(), lengths[i]) << "frame " << i + 1;
    // A frame is printed as the format itself, with no argument after it, so a per cent sign in it
    // would be read as a conversion.
    EXPECT_EQ(closingFrames[i].find('%'), std::string_view::npos) << "frame " << i + 1;
    // A string_view need not end in a NUL. The byte just past each view must be one for data() to
    // serve as a C string.
    EXPECT_EQ(closingFrames[i].data()[closingFrames[i].size()], '\0') << "frame " << i + 1;
  }
  // The holds are repeated entries, each with a pause and a poll of its own.
  for (int i = 14; i < 18; ++i) EXPECT_EQ(closingFrames[i], closingFrames[13]);
  for (int i = 44; i < 54; ++i) EXPECT_EQ(closingFrames[i], closingFrames[43]);
}

// One frame's calls: place, print, park, pause, poll (and the key it found).
Transcript frameCalls(int frame, int row, int delay, int key = 0) {
  return {"goto 31," + std::to_string(row),
          "print \"" + test::printable(closingFrames[frame - 1]) + "\"", "goto 1,2",
          "delay " + std::to_string(delay), "poll " + std::to_string(key)};
}

Transcript play(RecordingHost& host, int16_t displayRow, int16_t frameDelay) {
  DoorState run;
  run.displayRow = displayRow;
  run.settings.frameDelay = frameDelay;
  playClosingAnimation(host, run);
  return host.transcript();
}

TEST(ClosingAnimation, EnterAtTheFirstPollEndsAfterFrameOne) {
  RecordingHost host;
  host.pressEnterAfterPolls(0);
  EXPECT_EQ(play(host, 4, 50), frameCalls(1, 7, 50, 13));
}

TEST(ClosingAnimation, FullCycleWrapsToFrameOneAndEnterEndsInAHold) {
  RecordingHost host;
  const int heldFrame = 47;  // inside the second hold
  // With the 78 frames listed above, 78 + 47 - 1 = 124 polls find nothing and the 125th finds
  // Enter.
  host.pressEnterAfterPolls(kFrameCount + heldFrame - 1);
  Transcript expected;
  for (int frame = 1; frame <= kFrameCount; ++frame) {
    for (auto& c : frameCalls(frame, 3, -1)) expected.push_back(c);
  }
  for (int frame = 1; frame <= heldFrame; ++frame) {
    for (auto& c : frameCalls(frame, 3, -1, frame == heldFrame ? 13 : 0)) expected.push_back(c);
  }
  EXPECT_EQ(play(host, 0, -1), expected);
}

TEST(ClosingAnimation, OnlyEnterEndsIt) {
  RecordingHost host;
  // -115 is 13 with its top bit set (0x8d), which a test of the low seven bits would take for
  // Enter.
  for (int key : {97, 27, -115, -13}) {
    host.pressKeyAfterPolls(0, static_cast<int8_t>(key));
  }
  host.pressEnterAfterPolls(0);
  const Transcript calls = play(host, 1, 0);
  EXPECT_EQ(host.callsStartingWith("poll"),
            (Transcript{"poll 97", "poll 27", "poll -115", "poll -13", "poll 13"}));
  EXPECT_EQ(calls.size(), 25u);
}

// A plain-text caller gets the words once, where frame 33 starts them, and then the frames'
// pauses and polls alone: Enter ends it when it would have ended the frames.
TEST(ClosingAnimation, APlainTextCallerGetsTheStillLineOnceAtTheFramesPace) {
  for (const int polls : {0, kFrameCount + 5}) {
    RecordingHost host;
    host.setPlainText(true);
    host.pressEnterAfterPolls(polls);
    const Transcript calls = play(host, 4, 50);
    Transcript expected = {"goto 32,7", "print \"DiZ THE ENTER\""};
    for (int poll = 0; poll <= polls; ++poll) {
      expected.push_back("delay 50");
      expected.push_back(poll == polls ? "poll 13" : "poll 0");
    }
    EXPECT_EQ(calls, expected) << polls << " polls";
  }
}

TEST(ClosingAnimation, RowIsThreeBelowTheJokeOrTheScreensLastRow) {
  struct Case {
    int16_t displayRow;
    int16_t screenRows;
    int expectedRow;
  };
  // The row is the smaller of displayRow + 3 and the screen's rows. INT16_MAX + 3 does not fit in
  // 16 bits, so the sum must be made in a wider type.
  const Case cases[] = {
      {0, 25, 3},    {1, 25, 4},          {4, 25, 7},   {21, 25, 24},
      {22, 25, 25},  {23, 25, 25},        {21, 24, 24}, {40, 24, 24},
      {200, 25, 25}, {INT16_MAX, 25, 25}, {4, 5, 5},    {INT16_MAX, 300, 300},
      {4, 1, 1},
  };
  for (const Case& c : cases) {
    RecordingHost host;
    host.setScreenRows(c.screenRows);
    host.pressEnterAfterPolls(1);
    const Transcript calls = play(host, c.displayRow, 0);
    EXPECT_EQ(host.callsStartingWith("goto 31,"),
              Transcript(2, "goto 31," + std::to_string(c.expectedRow)))
        << "joke ends on row " << c.displayRow << " of " << c.screenRows;
  }
}

}  // namespace
}  // namespace gag

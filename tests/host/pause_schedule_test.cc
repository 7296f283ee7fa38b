#include "host/pause_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace gag {
namespace {

// Runs pauses of `count` one after another, each asked for `late[i]` ms after the one before
// ended as scheduled (the wake-up latency plus the frame's own work); gives each end.
std::vector<int64_t> ends(int32_t count, const std::vector<int64_t>& late) {
  PauseSchedule schedule;
  std::vector<int64_t> out;
  int64_t now = 1000;
  for (size_t i = 0; i < late.size(); ++i) {
    now += late[i];
    out.push_back(schedule.end(count, now, i > 0));
    now = out.back();
  }
  return out;
}

TEST(PauseSchedule, FramesKeepToTheirTimetableThroughLateWakeUps) {
  struct Case {
    const char* name;
    std::vector<int64_t> late;
    std::vector<int64_t> ends;
  };
  const Case cases[] = {
      {"on time", {0, 0, 0, 0}, {1020, 1040, 1060, 1080}},
      {"the first pause starts when it is asked for", {7, 0, 0}, {1027, 1047, 1067}},
      {"a late wake-up shortens the next pause", {0, 6, 0, 9}, {1020, 1040, 1060, 1080}},
      {"late past a quarter pause left: the next slot", {0, 16, 0}, {1020, 1060, 1080}},
      {"a long stall: on to the next slot with room", {0, 75, 0}, {1020, 1100, 1120}},
  };
  for (const Case& c : cases) EXPECT_EQ(ends(20, c.late), c.ends) << c.name;
}

TEST(PauseSchedule, OnlyTheSameLoopContinuesATimetable) {
  PauseSchedule s;
  EXPECT_EQ(s.end(20, 1000, true), 1020);   // nothing to continue yet
  EXPECT_EQ(s.end(20, 1025, false), 1045);  // a pause of another loop starts afresh
  EXPECT_EQ(s.end(30, 1047, true), 1077);   // another length starts afresh
  EXPECT_EQ(s.end(30, 1080, true), 1107);
  EXPECT_EQ(s.end(0, 1110, true), 1110);  // no pause at all, and no timetable after it
  EXPECT_EQ(s.end(-1, 1110, true), 1110);
  EXPECT_EQ(s.end(30, 1111, true), 1141);
}

}  // namespace
}  // namespace gag

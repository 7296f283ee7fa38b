/*
 * Checks, from one table of cases, when a run's idle and time limits fall due and which of them
 * has been reached; two smaller tests pin how a cursor address is written and how a format string
 * is cut into pieces. Each case fills a DoorSetup and passes it to both limit functions with the
 * same start, 1000. The setup holds seconds and minutes, while the clock values are milliseconds,
 * so 5 idle seconds after input at 3000 end at 8000.
 */
#include "host/caller_limits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/print_format.h"

namespace gag::test {
namespace {

struct LimitCase {
  const char* name;
  std::optional<int> idleSeconds;
  std::optional<int> timeMinutes;
  int64_t lastInputAt;  // the run started at 1000
  int64_t now;
  // INT64_MAX when neither limit is set, so a wait until this time has no real deadline.
  int64_t nextAt;
  std::optional<EndReason> reached;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class RunLimitsTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(RunLimitsTest, NextLimitAndWhichOneIsUp) {
  const LimitCase& c = GetParam();
  DoorSetup setup;
  setup.idleLimitSeconds = c.idleSeconds;
  setup.timeLimitMinutes = c.timeMinutes;
  EXPECT_EQ(nextLimitAt(setup, 1000, c.lastInputAt), c.nextAt);
  EXPECT_EQ(limitReached(setup, 1000, c.lastInputAt, c.now), c.reached);
}

// A limit is up at its exact millisecond: 7999 is early, 8000 is not. With both set, idle runs out
// at 301000 and time at 61000, so 61000 is next; when both have passed, the time limit is named
// although idle fell due first, at 6000.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunLimitsTest,
    ::testing::Values(
        LimitCase{"NoLimits", std::nullopt, std::nullopt, 1000, INT64_MAX - 1, INT64_MAX,
                  std::nullopt},
        LimitCase{"IdleCountsFromTheLastInput", 5, std::nullopt, 3000, 7999, 8000, std::nullopt},
        LimitCase{"IdleUpOnTheDot", 5, std::nullopt, 3000, 8000, 8000, EndReason::kIdleLimit},
        LimitCase{"TimeCountsFromTheStart", std::nullopt, 1, 50000, 60999, 61000, std::nullopt},
        LimitCase{"TimeUp", std::nullopt, 1, 50000, 61000, 61000, EndReason::kTimeLimit},
        LimitCase{"EarlierOfTheTwo", 300, 1, 1000, 0, 61000, std::nullopt},
        LimitCase{"BothUpTheTimeLimitWins", 5, 1, 1000, 61000, 6000, EndReason::kTimeLimit},
        LimitCase{"ZeroMinutesIsUpAtOnce", std::nullopt, 0, 1000, 1000, 1000,
                  EndReason::kTimeLimit}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CursorPosition, RowFirstThenColumnForEveryWidth) {
  CursorText text;
  EXPECT_EQ(cursorPosition(text, 1, 1), "\x1b[1;1H");
  EXPECT_EQ(cursorPosition(text, 80, 25), "\x1b[25;80H");
  EXPECT_EQ(cursorPosition(text, 32767, 32767), "\x1b[32767;32767H");
}

TEST(EmitFormatted, ArgumentReplacesTheFirstPercentSOnly) {
  const auto pieces = [](const char* format, const char* argument) {
    std::string out;
    emitFormatted(format, argument,
                  [&](std::string_view piece) { out += std::string(piece) + "|"; });
    return out;
  };
  EXPECT_EQ(pieces("a%sb%sc", "X"), "a|X|b%sc|");
  // An inserted "%s" is not replaced again, and the empty rest after it still comes out as a
  // piece.
  EXPECT_EQ(pieces("100%s", "%s"), "100|%s||");
  EXPECT_EQ(pieces("no argument %s", nullptr), "no argument %s|");
}

}  // namespace
}  // namespace gag::test

#include "door/settings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "door/entry.h"
#include "recording_host.h"

namespace gag {
namespace {

using test::RecordingHost;
using Transcript = std::vector<std::string>;

TEST(TextToInt16, GivesWhatASixteenBitAtoiGives) {
  struct Case {
    const char* text;
    int16_t value;
  };
  const Case cases[] = {
      {"", 0},          {"abc", 0},
      {"+5", 5},        {" 7", 7},
      {"\t\n 9", 9},    {"0x10", 0},
      {"12abc", 12},    {"-1", -1},
      {"32767", 32767}, {"32768", -32768},
      {"70000", 4464},  {"-32769", 32767},
      {"65536", 0},     {"99999999999", static_cast<int16_t>(99999999999LL % 65536)},
      {"- 5", 0},       {"--5", 0},
      {"007", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(textToInt16(c.text), c.value) << '"' << c.text << '"';
}

// Fewer than three numbers: the three notices, in order, and nothing else at all.
TEST(StartUp, TooFewArgumentsPrintTheUsageTextsOnly) {
  const Transcript usage = {
      R"(print "\x01\x0c\x01Can't start ZoRbIn Gag Spinner Pex V1.0..\n")",
      R"(print "Not enough command line arguments.\n")",
      R"(print "Read Document for more Information..\t")",
  };
  const std::vector<std::vector<const char*>> commandLines = {
      {"gagspinner"}, {"gagspinner", "5"}, {"gagspinner", "5", "100"}};
  for (const auto& argv : commandLines) {
    RecordingHost host;
    EXPECT_EQ(runGagSpinner(host, static_cast<int>(argv.size()), argv.data()), 0);
    EXPECT_EQ(host.transcript(), usage) << argv.size() << " arguments";
  }
}

// The start-up calls up to the opening of the file, for a given directory and clock.
Transcript startUp(RecordingHost& host, std::vector<const char*> argv) {
  host.setPollLimit(0);
  try {
    runGagSpinner(host, static_cast<int>(argv.size()), argv.data());
  } catch (const test::PollLimitReached&) {
  }
  Transcript calls;
  for (const auto& line : host.transcript()) {
    calls.push_back(line);
    if (line.starts_with("open ")) break;
  }
  return calls;
}

TEST(StartUp, ComposesThePathSeedsFromTheClockAndDraws) {
  RecordingHost host;
  host.setDirectory("/bbs/doors");  // no separator is added between prefix and name
  host.setClock(0x12345);
  host.scriptRandom({41});
  EXPECT_EQ(startUp(host, {"gagspinner", "10", "0", "0", "ignored", "also ignored"}),
            (Transcript{
                R"(directory -> "/bbs/doors")", "clock -> 74565",
                "seed 9029",  // the low 16 bits: 0x2345
                "random -> 41",
                R"(open "/bbs/doorszrb-joke.txt" "r" -> -1)",  // 41 % 10 + 1 = 2
            }));
}

TEST(StartUp, EmptyDirectoryGivesTheBareFileName) {
  RecordingHost host;
  const Transcript calls = startUp(host, {"gagspinner", "1", "0", "0"});
  EXPECT_EQ(calls.back(), R"(open "zrb-joke.txt" "r" -> -1)");
}

// The joke drawn for a count and a clock, read off the run.
int16_t drawnJoke(int16_t count, int32_t clock) {
  RecordingHost host;
  host.setClock(clock);
  DoorState run;
  drawTargetJoke(host, count, run);
  return run.targetJoke;
}

TEST(StartUp, DrawCoversOneToTheCountAndNothingElse) {
  for (int16_t count : std::initializer_list<int16_t>{1, 2, 7, 100}) {
    std::set<int> seen;
    for (int32_t clock = 0; clock < 5000; ++clock) seen.insert(drawnJoke(count, clock));
    EXPECT_EQ(seen.size(), static_cast<size_t>(count)) << "count " << count;
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), count);
  }
}

TEST(StartUp, ClocksAlikeInTheirLowSixteenBitsDrawAlike) {
  for (int32_t clock : {0, 12345, 65535}) {
    EXPECT_EQ(drawnJoke(1000, clock), drawnJoke(1000, clock + 0x10000)) << clock;
    EXPECT_EQ(drawnJoke(1000, clock), drawnJoke(1000, clock + 0x7ff30000)) << clock;
  }
  // The generator is the door's own, so a seed picks the same joke on every platform.
  EXPECT_EQ(drawnJoke(32767, 1), 347);  // 346, as the DOS rand() gave after srand(1)
}

// Counts of zero or less would divide by zero: the jokes in the file are counted instead.
TEST(StartUp, CountBelowOneDrawsFromTheJokesInTheFile) {
  const std::string file = "heading\n_\none\n_\ntwo\n_\nthree\n";
  for (const char* count : {"0", "-3", "many"}) {
    std::set<std::string> shown;
    for (int32_t clock = 0; clock < 300; ++clock) {
      RecordingHost host;
      host.addFile("zrb-joke.txt", file);
      host.setClock(clock);
      host.pressEnterAfterPolls(0);
      const char* argv[] = {"gagspinner", count, "0", "0"};
      runGagSpinner(host, 4, argv);
      for (const auto& line : host.callsStartingWith("print \"\\e[0m%s\"")) shown.insert(line);
    }
    EXPECT_EQ(shown.size(), 3u) << count;
  }
}

TEST(StartUp, CountBelowOneWithNoJokeInTheFileShowsNone) {
  RecordingHost host;
  host.addFile("zrb-joke.txt", "just a heading\nand no separator\n");
  host.pressEnterAfterPolls(0);
  const char* argv[] = {"gagspinner", "0", "0", "0"};
  EXPECT_EQ(runGagSpinner(host, 4, argv), 0);
  EXPECT_TRUE(host.callsStartingWith("print \"\\e[1m").empty());
  EXPECT_EQ(host.callsStartingWith("goto 31,").front(), "goto 31,3");
}

// With nothing left out the pick is the plain draw; what is left out is never picked, and
// every other joke still can be.
TEST(PickJoke, LeavesOutWhatTheCallerSawAndIsThePlainDrawOtherwise) {
  for (int16_t value : {int16_t{0}, int16_t{1}, int16_t{346}, int16_t{32767}}) {
    EXPECT_EQ(pickJoke(value, 37, nullptr, 0), value % 37 + 1) << value;
  }
  struct Case {
    const char* name;
    std::vector<int16_t> leftOut;
    std::set<int16_t> pickable;  // of jokes 1 to 6
  };
  const Case cases[] = {
      {"two out", {2, 5}, {1, 3, 4, 6}},
      {"first and last", {6, 1}, {2, 3, 4, 5}},
      {"repeats and strays ignored", {3, 3, 0, 7, -1}, {1, 2, 4, 5, 6}},
      {"all but one", {1, 2, 3, 5, 6}, {4}},
      {"all of them: none left out", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<int16_t> picked;
    for (int16_t value = 0; value < 600; ++value) {
      picked.insert(pickJoke(value, 6, c.leftOut.data(), static_cast<int16_t>(c.leftOut.size())));
    }
    EXPECT_EQ(picked, c.pickable);
  }
}

// A host that remembers what the caller saw: the draw asks it with the joke file's path and the
// count, and leaves those jokes out.
class RememberingHost : public RecordingHost {
 public:
  int16_t hostRecentJokes(const char* path, int16_t count, int16_t* jokes,
                          int16_t room) override {
    asked = std::string(path) + " " + std::to_string(count) + " " + std::to_string(room);
    for (size_t i = 0; i < recent.size(); ++i) jokes[i] = recent[i];
    return static_cast<int16_t>(recent.size());
  }
  std::vector<int16_t> recent;
  std::string asked;
};

TEST(StartUp, TheDrawLeavesOutTheJokesTheHostRemembers) {
  std::set<int> drawn;
  for (int32_t clock = 0; clock < 200; ++clock) {
    RememberingHost host;
    host.recent = {1, 3};
    host.setClock(clock);
    DoorState run;
    run.jokePath = "jokes/zrb-joke.txt";
    drawTargetJoke(host, 4, run);
    EXPECT_EQ(host.asked, "jokes/zrb-joke.txt 4 100");
    drawn.insert(run.targetJoke);
  }
  EXPECT_EQ(drawn, (std::set<int>{2, 4}));
}

}  // namespace
}  // namespace gag

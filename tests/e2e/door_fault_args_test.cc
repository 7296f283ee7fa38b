// Odd numbers on the real binary's command line, as a sysop may type them: the
// door must not crash or hang, and must use each as a 16-bit text-to-integer
// reads it, which shows in the joke it draws and in its pauses.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>

#include "door_process.h"

namespace gag::test {
namespace {

// Where the animation plays below a one-line joke.
const std::string kFrameBelowOneLine = "\x1b[5;31H";

// The eight kinds of bad number, and what a 16-bit text-to-integer makes of each.
struct BadNumber {
  const char* name;
  const char* text;
  int value;
};
constexpr BadNumber kBadNumbers[] = {
    {"empty", "", 0},
    {"letters", "abc", 0},
    {"plus sign", "+5", 5},
    {"leading space", " 7", 7},
    {"hex", "0x10", 0},
    {"past 16 bits", "70000", 4464},
    {"below -32768", "-32769", 32767},
    {"past 32 bits", "99999999999", -6145},
};

class DoorFaultArgsTest : public ::testing::Test {
 protected:
  DoorSpawn spawn(std::vector<std::string> args) const {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = std::move(args);
    return s;
  }

  TempDir dir_;
};

TEST_F(DoorFaultArgsTest, JokeCountIsReadAsSixteenBitsAndDecidesWhichJokeIsDrawn) {
  // As many one-line jokes as a 16-bit count can reach, each saying which it is, so that
  // every count draws a joke; the log line names the count the draw was made from.
  constexpr int kJokes = 32767;
  std::string file;
  for (int k = 1; k <= kJokes; ++k) file += "_____\n[Joke " + std::to_string(k) + "]\n";
  dir_.write("zrb-joke.txt", file);
  struct Outcome {
    bool animated = false;
    std::optional<DoorExit> end;
    std::string output;
    std::string logged;
  };
  constexpr size_t kCount = std::size(kBadNumbers);
  std::vector<Outcome> outcomes(kCount);
  runInParallel(kCount, kCount, [&](size_t i) {
    Outcome& o = outcomes[i];
    const auto log = dir_.path() / ("count" + std::to_string(i) + ".log");
    auto door = DoorProcess::onSocketPair(
        spawn({"--log", log.string(), kBadNumbers[i].text, "0", "5"}));
    o.animated = door->readUntil(kFrameBelowOneLine);
    door->send("\r");
    o.end = door->waitExit();
    o.output = door->output();
    o.logged = slurp(log);
  });
  for (size_t i = 0; i < kCount; ++i) {
    const BadNumber& n = kBadNumbers[i];
    const Outcome& o = outcomes[i];
    SCOPED_TRACE(std::string("count ") + n.name + " \"" + n.text + "\"");
    ASSERT_TRUE(o.animated) << printable(o.output.substr(0, 300));
    ASSERT_TRUE(o.end) << "did not end on Enter";
    EXPECT_EQ(o.end->code, 0);
    const size_t at = o.output.find("[Joke ");
    ASSERT_NE(at, std::string::npos) << "no joke shown";
    const int shown = std::atoi(o.output.c_str() + at + 6);
    // A count below 1 has the door count the file's jokes instead.
    const int count = n.value < 1 ? kJokes : n.value;
    EXPECT_NE(o.logged.find(" joke=" + std::to_string(shown) + "/" + std::to_string(count) +
                            " end=enter"),
              std::string::npos)
        << o.logged;
    EXPECT_GE(shown, 1);
    EXPECT_LE(shown, count);
    EXPECT_EQ(countOf(o.output, "[Joke "), 3) << "more than one line faded in";
  }
}

// Arrival times of parks number `first` to `last` (counted from 1).
std::vector<Clock::time_point> parkTimes(DoorProcess& door, int first, int last, Ms guard) {
  std::vector<Clock::time_point> times;
  for (int park = first; park <= last; ++park) {
    if (!door.readUntil(kPark, guard, park)) break;
    times.push_back(Clock::now());
  }
  return times;
}

TEST_F(DoorFaultArgsTest, PausesAreReadAsSixteenBitsAndShowBetweenSteps) {
  // Fourteen lines: parks 3 to 44 end the 42 fade steps, park 45 on the frames.
  constexpr int kLines = 14;
  constexpr int kFirstFadePark = 3, kFirstFramePark = kFirstFadePark + 3 * kLines;
  std::string jokes = "_____\n";
  for (int line = 1; line <= kLines; ++line) jokes += "Line " + std::to_string(line) + "\n";
  dir_.write("zrb-joke.txt", jokes);
  struct Case {
    BadNumber number;
    bool frame;  // the frame pause, else the line pause
  };
  std::vector<Case> cases;
  for (const BadNumber& n : kBadNumbers) {
    cases.push_back({n, false});
    cases.push_back({n, true});
  }
  struct Outcome {
    Clock::time_point started;             // before the door was started
    std::vector<Clock::time_point> times;  // when each step measured was seen
    int want = 0;                          // how many steps were to be seen
    std::optional<DoorExit> end;
    std::string output;
  };
  std::vector<Outcome> outcomes(cases.size());
  constexpr Ms kLongest{5000};  // a pause longer than this is not waited out
  runInParallel(cases.size(), static_cast<unsigned>(cases.size()), [&](size_t i) {
    const Case& c = cases[i];
    Outcome& o = outcomes[i];
    const int pause = std::max(c.number.value, 0);
    o.started = Clock::now();
    auto door = DoorProcess::onSocketPair(
        spawn({"1", c.frame ? "0" : c.number.text, c.frame ? c.number.text : "0"}));
    // Short pauses: forty in a row; a long one: one, if it is not past kLongest.
    const int first = c.frame ? kFirstFramePark : kFirstFadePark;
    const int pauses = pause < 100 ? 40 : 1;
    o.want = pauses + 1;
    o.times = parkTimes(*door, first, first + pauses,
                        pause > kLongest.count() ? kLongest : Ms{pause} + kHangGuard);
    // During the fade an Enter is only kept for later; a signal ends any pause.
    door->kill(SIGTERM);
    o.end = door->waitExit();
    o.output = door->output();
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Outcome& o = outcomes[i];
    SCOPED_TRACE(std::string(c.frame ? "frame" : "line") + " pause " + c.number.name + " \"" +
                 c.number.text + "\"");
    ASSERT_TRUE(o.end);
    EXPECT_EQ(o.end->code, 0);
    EXPECT_EQ(o.end->signal, 0);
    const int pause = std::max(c.number.value, 0);
    if (pause > kLongest.count()) {
      // Only the step before the pause came: it is longer than every pause waited out here.
      EXPECT_EQ(o.times.size(), 1u) << printable(lastBytes(o.output, 200));
      continue;
    }
    ASSERT_EQ(static_cast<int>(o.times.size()), o.want) << printable(lastBytes(o.output, 300));
    const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<Ms>(d).count(); };
    const Ms::rep nominal = static_cast<Ms::rep>(o.want - 1) * pause;
    // The pauses after the first step seen cannot all have passed before the door was started,
    // however late this side saw that first step: frames keep to a timetable and catch up after
    // a late one, so the span between two steps seen may be short of its pauses on a busy
    // machine, but the span since the start never is.
    EXPECT_GE(ms(o.times.back() - o.started), nominal);
    // Each pause may run long on a busy machine; still no pause, a few milliseconds and seconds
    // are told apart.
    EXPECT_LT(ms(o.times.back() - o.times.front()), nominal + 2000 * kSlowdown);
  }
}

TEST_F(DoorFaultArgsTest, OptionsBetweenTheNumbersAreOptionsAfterThemNot) {
  // The joke file only in a sub-directory: the run shows it only if --dir was taken.
  std::filesystem::create_directory(dir_.path() / "jokes");
  dir_.write("jokes/zrb-joke.txt", "_____\n[From jokes]\n");
  const std::string ignored = "gagspinner: ignored after the three numbers: ";
  const std::string missing =
      "gagspinner: cannot read the joke file zrb-joke.txt: No such file or directory\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool taken;          // --dir was taken: the joke is shown
    std::string errors;  // all of stderr
  };
  const Case cases[] = {
      {"between", {"1", "--dir=jokes", "0", "0"}, true, ""},
      {"negative number after", {"1", "--dir", "jokes", "-1", "-1"}, true, ""},
      {"after", {"1", "0", "0", "--dir", "jokes"}, false,
       ignored + "'--dir' (options go before the numbers)\n" + missing},
      // Not refused either: ignored like any other argument there, and said.
      {"unknown after", {"1", "0", "0", "--colour"}, false,
       ignored + "'--colour' (options go before the numbers)\n" + missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto door = DoorProcess::onSocketPair(spawn(c.args));
    EXPECT_TRUE(door->readUntil(c.taken ? kFrameBelowOneLine : "\x1b[3;31H"))
        << printable(door->output());
    EXPECT_EQ(door->output().find("[From jokes]") != std::string::npos, c.taken);
    door->send("\r");
    const std::optional<DoorExit> end = door->waitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
    EXPECT_EQ(door->stderrText(), c.errors);
  }
}

}  // namespace
}  // namespace gag::test

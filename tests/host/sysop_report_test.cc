#include "host/sysop_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixed_clock.h"

namespace gag {
namespace {

using test::FixedClock;

// Keeps what it is given; a log file that `fails` says so.
class FakeSink : public SysopSink {
 public:
  void setChannel(const DoorSetup&) override {}
  // While holding is set, lines wait in held and reach shown only through releaseHeld().
  void deliver(const std::string& line) override { (holding ? held : shown).push_back(line); }
  void releaseHeld() override {
    // The held lines keep their order. The holding flag is left as it is, so a line delivered
    // after this call waits for another release.
    shown.insert(shown.end(), held.begin(), held.end());
    held.clear();
  }
  bool appendLine(const std::string& path, std::string_view line, EndBudget& budget,
                  std::string* error) override {
    // Noted before the failure check, so it is recorded for a failing log as well.
    budgetLeft = budget.leftMs();
    if (!fails.empty()) {
      *error = fails;
      return false;
    }
    appended.push_back(path + " <- " + std::string(line));
    return true;
  }
  bool holding = false;
  std::string fails;
  std::vector<std::string> shown, held, appended;
  int64_t budgetLeft = -1;
};

// What follows the line's time stamp.
std::string afterTime(const std::string& appended) {
  const size_t at = appended.find(" node=");
  // An unexpected line is returned whole, so that a failed comparison shows all of it.
  return at == std::string::npos ? appended : appended.substr(at);
}

TEST(SysopReport, MessagesGoToTheSinkAndIntoTheRunsLine) {
  FakeSink sink;
  FixedClock clock;
  EndBudget budget(clock, 1500);
  SysopReport report(sink, "door.log");
  DropFile drop;
  drop.node = 4;
  drop.caller = "Jane Caller";
  report.setDropFile(drop);
  // This message already has the "gagspinner: " prefix and the next one does not. On the screen
  // both carry it once; in the log line neither does, and the two are joined by a semicolon.
  report.report("gagspinner: cannot read the joke file zrb-joke.txt: No such file or directory");
  report.report("the recording to run.cast stopped: its reader stopped reading");
  report.finish(RunEnd::kEnter, 3, 7, budget);
  EXPECT_EQ(sink.shown, (std::vector<std::string>{
                            "gagspinner: cannot read the joke file zrb-joke.txt: No such file or "
                            "directory\n",
                            "gagspinner: the recording to run.cast stopped: its reader stopped "
                            "reading\n"}));
  ASSERT_EQ(sink.appended.size(), 1u);
  EXPECT_TRUE(sink.appended[0].starts_with("door.log <- ")) << sink.appended[0];
  EXPECT_EQ(afterTime(sink.appended[0]),
            " node=4 caller=\"Jane Caller\" joke=3/7 end=enter problem=\"cannot read the joke "
            "file zrb-joke.txt: No such file or directory; the recording to run.cast stopped: "
            "its reader stopped reading\"\n");
  // The clock starts at 1000 and the deadline is 1500, which leaves 500 ms.
  EXPECT_EQ(sink.budgetLeft, 500) << "the writer is given the run's budget";
}

// --node is known before the drop file is read, and a file that names another node or none
// does not undo it.
TEST(SysopReport, TheNodeOptionOutlivesTheDropFile) {
  FakeSink sink;
  FixedClock clock;
  EndBudget budget(clock, 1500);
  SysopReport report(sink, "door.log");
  report.setNodeOption(12);
  DropFile drop;
  drop.node = 1;
  drop.caller = "Jane Caller";
  report.setDropFile(drop);
  report.finish(RunEnd::kEnter, 3, 7, budget);
  ASSERT_EQ(sink.appended.size(), 1u);
  EXPECT_EQ(afterTime(sink.appended[0]),
            " node=12/option caller=\"Jane Caller\" joke=3/7 end=enter\n");

  SysopReport none(sink, "door.log");
  drop.node.reset();
  none.setDropFile(drop);
  none.finish(RunEnd::kEnter, 3, 7, budget);
  ASSERT_EQ(sink.appended.size(), 2u);
  EXPECT_EQ(afterTime(sink.appended[1]), " node=- caller=\"Jane Caller\" joke=3/7 end=enter\n");
}

TEST(SysopReport, ALogThatCannotBeWrittenIsSaidOnceAndHeldLinesGoOut) {
  FakeSink sink;
  sink.holding = true;
  sink.fails = "No space left on device";
  FixedClock clock;
  // The deadline has already passed, yet the log is still tried and its failure still told.
  EndBudget budget(clock, 0);
  SysopReport report(sink, "/var/log/door.log");
  report.finish(RunEnd::kSignal, 1, 1, budget);
  // The message about the log is itself delivered while lines are held, so the release has to come
  // after it.
  EXPECT_EQ(sink.shown, (std::vector<std::string>{"gagspinner: cannot write the log "
                                                  "/var/log/door.log: No space left on device\n"}));
  EXPECT_TRUE(sink.held.empty());
}

TEST(SysopReport, RefusedRunIsSaidFirstThenLoggedAndGivesTwo) {
  FakeSink sink;
  sink.holding = true;
  FixedClock clock;
  EndBudget budget(clock, 3000);
  SysopReport report(sink, "door.log");
  // The 2 is handed back for the caller to use. The sink is holding, so the refusal is visible
  // below only because refuse() also releases held lines.
  EXPECT_EQ(report.refuse("unknown option '--colour' (see --help)", budget), 2);
  EXPECT_EQ(sink.shown,
            (std::vector<std::string>{"gagspinner: unknown option '--colour' (see --help)\n"}));
  ASSERT_EQ(sink.appended.size(), 1u);
  // No drop file was set and no joke was drawn, so node, caller and joke are written as dashes.
  EXPECT_EQ(afterTime(sink.appended[0]),
            " node=- caller=- joke=- end=refused problem=\"unknown option '--colour' (see "
            "--help)\"\n");
}

TEST(SysopReport, NoLogAskedForWritesNoLine) {
  FakeSink sink;
  FixedClock clock;
  EndBudget budget(clock, 3000);
  // An empty log path means no log: the message is still shown, but finish() must not call
  // appendLine().
  SysopReport report(sink, "");
  report.report("a problem");
  report.finish(RunEnd::kEnter, 1, 1, budget);
  EXPECT_TRUE(sink.appended.empty());
  EXPECT_EQ(sink.shown, std::vector<std::string>{"gagspinner: a problem\n"});
}

TEST(EndBudget, AStopOrThePassedDeadlineLeavesNoWait) {
  FixedClock clock;
  // The deadline is a point on the clock, not a length of time: 1300 against a clock at 1000
  // leaves 300 ms.
  EndBudget budget(clock, 1300);
  EXPECT_EQ(budget.leftMs(), 300);
  EXPECT_TRUE(budget.pause(1000));
  EXPECT_EQ(clock.now, 1300) << "a pause is cut to what is left";
  // With nothing left, pause() returns false without moving the clock, which tells a retry loop to
  // give up.
  EXPECT_FALSE(budget.pause(10));
  EXPECT_EQ(clock.now, 1300);

  FixedClock stopped;
  stopped.stopped = true;
  // The deadline is 4000 ms away, so only the stop can account for the zero below.
  EndBudget afterStop(stopped, 5000);
  EXPECT_EQ(afterStop.leftMs(), 0);
  EXPECT_FALSE(afterStop.pause(10));
  EXPECT_EQ(stopped.now, 1000);
}

}  // namespace
}  // namespace gag

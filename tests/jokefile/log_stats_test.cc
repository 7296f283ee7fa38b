#include "jokefile/log_stats.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "jokefile/tool_options.h"

namespace gag::jokes {
namespace {

// Seven lines, six of them runs. The fourth ends in CR LF and carries joke=9/9 inside the quoted
// caller, which must not be taken for the joke field. The last has no newline, so it is counted at
// finish().
const std::string kLog =
    "2026-12-22T20:41:05Z node=3 caller=\"Zorro\" joke=4/5 end=enter\n"
    "2026-12-22T20:43:17Z node=1 caller=\"Jane Caller\" joke=1/5 end=hang-up problem=\"cannot "
    "read the joke file zrb-joke.txt: No such file or directory\"\n"
    "2026-12-22T20:44:02Z node=- caller=- joke=- end=refused problem=\"drop file x: is empty\"\n"
    "2026-12-22T20:45:00Z node=2 caller=\"A 'quoted' joke=9/9 name\" joke=4/5 end=idle\r\n"
    "not a line of the door's\n"
    "2026-12-23T08:00:00Z node=2 caller=\"Bob\" joke=2/3 end=signal\n"
    "2026-12-24T09:30:00Z node=4 caller=\"Bob\" joke=4/5 end=enter";

TEST(LogStats, CountsEachJokeOfTheLatestCountAndEveryEnd) {
  LogStats stats;
  // In pieces that cut lines anywhere: the report is the same.
  for (size_t at = 0; at < kLog.size(); at += 7) stats.feed(std::string_view(kLog).substr(at, 7));
  stats.finish();
  // The refused run counts here though it showed no joke: 4 runs out of 5 jokes, 1 out of 3 and 1
  // without a joke make 6.
  EXPECT_EQ(stats.runs(), 6u);
  EXPECT_EQ(stats.report(),
            "6 runs, 2026-12-22T20:41:05Z to 2026-12-24T09:30:00Z.\n"
            "\n"
            "Jokes shown, of the 5 the latest runs drew from (4 runs):\n"
            "  joke 1: once\n"
            "  joke 2: never\n"
            "  joke 3: never\n"
            "  joke 4: 3 times\n"
            "  joke 5: never\n"
            "  and 1 run that drew from another count (the joke file or JOKE_COUNT changed)\n"
            "\n"
            "How the runs ended: enter 2, hang-up 1, idle 1, signal 1, refused 1\n"
            "\n"
            "1 line is not a run's line and left out.\n");
}

// A node the sysop gave with --node, and the fields after end= (where a socket call came from,
// the board a dialling door reached) leave a line a run's line.
TEST(LogStats, ReadsTheNodeOptionAndTheAddressFields) {
  LogStats stats;
  stats.feed(
      "2027-01-02T20:41:05Z node=3/option caller=\"Zorro\" joke=4/5 end=enter\n"
      "2027-01-02T20:42:05Z node=- caller=- joke=2/5 end=hang-up from=192.0.2.7:40112\n"
      "2027-01-02T20:43:05Z node=1 caller=\"SYSOP\" joke=4/5 end=enter board=127.0.0.1:43419 "
      "screen=80x25/dropfile\n");
  stats.finish();
  EXPECT_EQ(stats.runs(), 3u);
  EXPECT_NE(stats.report().find("  joke 4: 2 times\n"), std::string::npos) << stats.report();
}

// The last joke of the count is a joke like the others, and a file of one joke draws only it.
TEST(LogStats, TheLastJokeOfTheCountIsCounted) {
  LogStats stats;
  stats.feed(
      "2027-01-02T20:41:05Z node=3 caller=\"Zorro\" joke=3/3 end=enter\n"
      "2027-01-02T20:42:05Z node=3 caller=\"Zorro\" joke=3/3 end=enter\n");
  stats.finish();
  EXPECT_EQ(stats.runs(), 2u);
  EXPECT_NE(stats.report().find("  joke 3: 2 times\n"), std::string::npos) << stats.report();
  LogStats one;
  one.feed("2027-01-02T20:41:05Z node=- caller=- joke=1/1 end=enter\n");
  one.finish();
  EXPECT_EQ(one.runs(), 1u);
  EXPECT_NE(one.report().find("of the 1 the latest runs drew from (1 run):\n  joke 1: once\n"),
            std::string::npos)
      << one.report();
}

TEST(LogStats, AnEmptyLogSaysSo) {
  LogStats stats;
  stats.finish();
  EXPECT_EQ(stats.report(), "No runs logged.\n");
}

// Runs that showed no joke: none drawn ("-"), or a joke file that held none ("-/0").
TEST(LogStats, RunsWithoutAJokeAreRunsAllTheSame) {
  LogStats stats;
  stats.feed(
      "2026-12-22T20:41:05Z node=3 caller=\"Zorro\" joke=-/0 end=enter\n"
      "2026-12-22T20:42:05Z node=- caller=- joke=- end=usage\n");
  stats.finish();
  EXPECT_EQ(stats.runs(), 2u);
  EXPECT_EQ(stats.report(),
            "2 runs, 2026-12-22T20:41:05Z to 2026-12-22T20:42:05Z.\n"
            "\n"
            "How the runs ended: enter 1, usage 1\n");
}

TEST(LogStats, DamagedLinesAreLeftOut) {
  for (const char* line : {
           "2026-12-22T20:41:05Z node=3 caller=\"Zorro joke=4/5 end=enter",  // no closing quote
           "2026-12-22T20:41:05Z node=3 caller=\"Zorro\" joke=6/5 end=enter",  // past the count
           "2026-12-22T20:41:05Z node=3 caller=\"Zorro\" joke=4 end=enter",  // no count
           "2026-12-22 20:41:05 node=3 caller=- joke=4/5 end=enter",  // not the door's time
           "2026-12-22T20:41:05Z node=3 caller=-",                      // cut short
           "2026-12-22T20:41:05Z node=3 caller=- joke=-/5 end=enter",  // none of a count
       }) {
    LogStats stats;
    stats.feed(line);
    stats.finish();
    EXPECT_EQ(stats.runs(), 0u) << line;
  }
}

TEST(ToolOptions, StatsTakesTheDoorsLogs) {
  const char* argv[] = {"gagspinner-jokes", "stats", "--log", "a.log", "--log=b.log", "c.log"};
  const ToolOptionsResult parsed = parseToolOptions(6, argv);
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.command, ToolOptions::Command::kStats);
  EXPECT_EQ(parsed.options.files, (std::vector<std::string>{"a.log", "b.log", "c.log"}));
  const char* none[] = {"gagspinner-jokes", "stats"};
  EXPECT_EQ(parseToolOptions(2, none).error,
            "gagspinner-jokes: stats needs the door's log: --log FILE (try 'gagspinner-jokes "
            "--help')");
  // The log is named here, so the error cannot come from a missing file.
  const char* charset[] = {"gagspinner-jokes", "stats", "--joke-charset", "utf-8", "a.log"};
  EXPECT_NE(parseToolOptions(5, charset).error, "") << "a log has no joke charset";
}

// Whatever a log holds, what stats keeps stays small: a line past any the door writes is
// skipped as it streams by, and ways of ending or joke counts past a few are "other".
TEST(LogStats, MemoryStaysBoundedWhateverTheLogHolds) {
  const std::string run = "2026-12-22T20:41:05Z node=3 caller=\"Zorro\" joke=4/5 end=enter\n";
  struct Case {
    const char* name;
    std::function<void(LogStats&)> feed;
    std::string shows;
  };
  const Case cases[] = {
      {"a line without a line end, fed in pieces", [](LogStats& s) {
         const std::string nuls(1 << 16, '\0');
         for (int i = 0; i < 64; ++i) s.feed(nuls);
       }, "1 line is longer than 8192 bytes, longer than any the door writes, and left out.\n"},
      {"a long line between runs", [&](LogStats& s) {
         s.feed(run);
         s.feed(std::string(kMaxLogLineBytes + 1, 'x') + "\n");
         s.feed(run);
       }, "2 runs, "},
      {"a line just short of the limit is read", [&](LogStats& s) {
         std::string line = run.substr(0, run.size() - 1);
         s.feed(line + std::string(kMaxLogLineBytes - line.size(), ' ') + "\n");
       }, "1 run, "},
      {"many ways of ending", [](LogStats& s) {
         for (int i = 0; i < 1000; ++i) {
           s.feed("2026-12-22T20:41:05Z node=3 caller=- joke=- end=e" + std::to_string(i) + "\n");
         }
       }, ", other 968\n"},
      {"many joke counts", [](LogStats& s) {
         for (int count = 2; count < 1000; ++count) {
           s.feed("2026-12-22T20:41:05Z node=3 caller=- joke=1/" + std::to_string(count) +
                  " end=enter\n");
         }
       }, "and 997 runs that drew from another count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogStats stats;
    c.feed(stats);
    stats.finish();
    EXPECT_NE(stats.report().find(c.shows), std::string::npos) << stats.report();
    EXPECT_LT(stats.report().size(), 8000u);
  }
}

// The log's fields reach the sysop's terminal: nothing in them acts as a control there.
TEST(LogStats, NothingInTheLogReachesTheTerminalAsAControl) {
  LogStats stats;
  stats.feed("2026-12-22T20:41:05Z node=3 caller=- joke=- end=\x1b]2;HACKED\x07\n"
             "\x1b[2J2-12-22T20:41:05Z node=3 caller=- joke=- end=enter\n"
             "2026-12-22T20:41:05Z node=3 caller=- joke=- end=\xc2\x9b" "2J\xe2\x80\xae\n");
  stats.finish();
  const std::string report = stats.report();
  EXPECT_NE(report.find("How the runs ended: ?]2;HACKED? 1, ?2J? 1\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("1 line is not a run's line"), std::string::npos) << report;
  EXPECT_EQ(report.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace gag::jokes

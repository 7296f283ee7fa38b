#include "host/log_record.h"

#include <gtest/gtest.h>

#include <string>

namespace gag {
namespace {

// 2026-12-22 20:41:05 UTC.
constexpr std::time_t kWhen = 1797972065;

// Leaves end at its default, which prints as "enter"; tests that need another ending set it
// afterwards.
LogRecord boardRun() {
  LogRecord r;
  r.when = kWhen;
  r.node = 3;
  r.caller = "Zorro";
  r.jokeNumber = 4;
  r.jokeCount = 12;
  return r;
}

TEST(RunRecordLine, SaysWhenWhereWhoWhichJokeAndHowItEnded) {
  EXPECT_EQ(formatRunLine(boardRun()),
            "2026-12-22T20:41:05Z node=3 caller=\"Zorro\" joke=4/12 end=enter\n");

  LogRecord local;
  local.when = kWhen;
  local.end = RunEnd::kRefused;
  local.problems = {"drop file /bbs/door32.sys: is empty"};
  EXPECT_EQ(formatRunLine(local),
            "2026-12-22T20:41:05Z node=- caller=- joke=- end=refused "
            "problem=\"drop file /bbs/door32.sys: is empty\"\n");

  // A node --node gave says so, for the sysop who wonders why it differs from the file's.
  LogRecord option = boardRun();
  option.nodeFromOption = true;
  EXPECT_EQ(formatRunLine(option),
            "2026-12-22T20:41:05Z node=3/option caller=\"Zorro\" joke=4/12 end=enter\n");

  LogRecord sized = boardRun();
  sized.problems = {"a problem"};
  sized.screen = "80x20/dropfile";
  EXPECT_EQ(formatRunLine(sized),
            "2026-12-22T20:41:05Z node=3 caller=\"Zorro\" joke=4/12 end=enter "
            "problem=\"a problem\" screen=80x20/dropfile\n");

  // A joke file that holds no joke: the draw had nothing to pick from, so none of 0 was shown.
  LogRecord empty = boardRun();
  empty.jokeNumber = 1;
  empty.jokeCount = 0;
  EXPECT_EQ(formatRunLine(empty),
            "2026-12-22T20:41:05Z node=3 caller=\"Zorro\" joke=-/0 end=enter\n");
}

// A one-door board has no drop file: the caller's address and terminal say who called, after
// the fields every line has.
TEST(RunRecordLine, OneDoorBoardSaysWhereFromAndWhichTerminal) {
  LogRecord r;
  r.when = kWhen;
  r.jokeNumber = 2;
  r.jokeCount = 9;
  r.from = "[2001:db8::7]:40112";
  r.terminal = "XTERM-256COLOR";
  r.problems = {"x"};
  EXPECT_EQ(formatRunLine(r),
            "2026-12-22T20:41:05Z node=- caller=- joke=2/9 end=enter from=[2001:db8::7]:40112 "
            "terminal=\"XTERM-256COLOR\" problem=\"x\"\n");
  // The escape byte turns into '?' and the double quote into an apostrophe, so the value cannot
  // close its own quotes or drive a terminal that shows the log.
  r.terminal = "EVIL\x1b[2J\"";
  EXPECT_NE(formatRunLine(r).find(" terminal=\"EVIL?[2J'\" "), std::string::npos)
      << formatRunLine(r);
}

TEST(RunRecordLine, TimeIsUtcOnEveryKindOfDay) {
  struct Case {
    std::time_t when;
    const char* text;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},          {946684799, "1999-12-31T23:59:59Z"},
      {951868800, "2000-03-01T00:00:00Z"},  {1709210096, "2024-02-29T12:34:56Z"},
      {2147483647, "2038-01-19T03:14:07Z"},
  };
  for (const Case& c : cases) {
    LogRecord r;
    r.when = c.when;
    // The stamp takes 20 characters, and the 21st checks that a space follows it.
    EXPECT_EQ(formatRunLine(r).substr(0, 21), std::string(c.text) + " ") << c.when;
  }
}

TEST(RunRecordLine, StaysOneBoundedLineWhateverTheDropFileHolds) {
  LogRecord r = boardRun();
  r.caller = std::string("Evil\r\n\x1b[2J\"quoted\"") + std::string(100, 'x');
  r.end = RunEnd::kHangUp;
  r.problems = {"cannot read the joke file a\nb: No such file", std::string(2000, 'p')};
  const std::string line = formatRunLine(r);
  // The first newline being the last character proves that there is only one.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  for (char c : line.substr(0, line.size() - 1)) {
    // Where char is signed, a byte of 0x80 or more would be negative and fail this check without
    // the cast.
    EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
  }
  EXPECT_NE(line.find("caller=\"Evil???[2J'quoted'xxx"), std::string::npos) << line;
  // A long caller is cut and ends in "...", still inside its quotes, and the two problems share
  // one field, joined by "; ".
  EXPECT_NE(line.find("...\" joke=4/12 end=hang-up problem=\"cannot read the joke file a?b: No "
                      "such file; ppp"),
            std::string::npos)
      << line;
  EXPECT_LT(line.size(), 1024u);  // far below what one write to a file keeps whole
}

TEST(RunRecordEnd, EveryWayOutHasItsName) {
  struct Case {
    std::optional<EndReason> reason;
    bool drawn;
    const char* name;
  };
  // With no reason, drawn decides between "enter" and "usage". A reason goes before it: the time
  // limit is "time" even with nothing drawn.
  const Case cases[] = {
      {std::nullopt, true, "enter"},          {std::nullopt, false, "usage"},
      {EndReason::kHangUp, true, "hang-up"},  {EndReason::kIdleLimit, true, "idle"},
      {EndReason::kTimeLimit, false, "time"}, {EndReason::kSignal, true, "signal"},
  };
  for (const Case& c : cases) {
    LogRecord r = boardRun();
    r.end = runEndFor(c.reason, c.drawn);
    // The newline in the search text also checks that end is the last field when nothing optional
    // is set.
    EXPECT_NE(formatRunLine(r).find(std::string(" end=") + c.name + "\n"), std::string::npos)
        << c.name;
  }
}

TEST(RunRecordRoute, NeverWhereARemoteCallerSeesIt) {
  struct Case {
    const char* name;
    MessageSurroundings around;
    MessageRoute route;
  };
  // The second row and the local terminal differ only in the last flag: the same three values go
  // to syslog for a board's caller, but wait for the restore in a local run.
  const Case cases[] = {
      {"inetd: stderr is the caller's socket", {true, true, false, true}, MessageRoute::kSyslog},
      {"board hands its pty as stderr", {true, true, true, true}, MessageRoute::kSyslog},
      {"stderr closed", {false, false, false, false}, MessageRoute::kSyslog},
      {"board's log pipe", {true, false, false, true}, MessageRoute::kNow},
      {"board's own console", {true, false, true, true}, MessageRoute::kAfterRestore},
      {"local run on a terminal", {true, true, true, false}, MessageRoute::kAfterRestore},
      {"local run into a pipe", {true, false, false, false}, MessageRoute::kNow},
  };
  for (const Case& c : cases) EXPECT_EQ(routeMessages(c.around), c.route) << c.name;
}

}  // namespace
}  // namespace gag

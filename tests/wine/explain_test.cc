// --explain in the Windows door under wine: the same dry run, with a drop file
// and without, and the line a refused run would log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "door_process.h"
#include "drop_file_text.h"
#include "text_checks.h"

namespace gag::test {
namespace {

// Runs the door with --explain over a joke file of two and compares its exit status and its report
// with a table of cases. The two flags of a case decide which -D argument, if one, joins the
// command line. The door gets neither a caller's socket nor a key, so it has to end by itself
// within the guard.
constexpr Ms kWineGuard{60000};

struct WineDryCase {
  const char* name;
  bool dropFile;         // a DORINFO3.DEF beside the joke file, named with -D
  bool missingDropFile;  // -D names a file that is not there
  int status;
  std::vector<std::string> shown;
  bool stdinNul = false;  // standard input NUL, as a board's socket I/O leaves it; else a pipe
};
// GoogleTest finds this by argument-dependent lookup and names the case in its messages instead of
// dumping the struct's bytes.
void PrintTo(const WineDryCase& c, std::ostream* os) { *os << c.name; }

class WindowsExplainTest : public ::testing::TestWithParam<WineDryCase> {};

TEST_P(WindowsExplainTest, SaysWhatTheRunWouldDoAndDrawsNothing) {
  const WineDryCase& c = GetParam();
  TempDir dir;
  dir.write("zrb-joke.txt", "_____\nOne.\n_____\nTwo.\n");
  dir.write("DORINFO3.DEF", kMagickaDorinfo.text());
  const std::string windowsDir = "Z:" + dir.path().string() + "/";
  DoorSpawn spawn;
  spawn.program = GAG_WINE_RUN;
  spawn.args = {GAG_WINE_PREFIX, GAG_WINDOWS_BUILD "/gagspinner.exe", "--explain", "--dir",
                windowsDir};
  if (c.dropFile) spawn.args.insert(spawn.args.end(), {"-D", windowsDir + "DORINFO3.DEF"});
  if (c.missingDropFile) spawn.args.insert(spawn.args.end(), {"-D", windowsDir + "DOOR32.SYS"});
  spawn.args.insert(spawn.args.end(), {"0", "300", "80"});
  spawn.env = {"HOME=" + dir.path().string(), "LC_ALL=C.UTF-8"};
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
  if (!c.stdinNul) spawn.fds[0] = readEnd.get();
  auto door = DoorProcess::start(spawn, UniqueFd());
  const auto end = door->waitExit(kWineGuard);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, c.status) << door->stdoutText() << door->stderrText();
  EXPECT_EQ(missingInOrder(door->stdoutText(), c.shown), "") << door->stdoutText();
  EXPECT_EQ(door->stdoutText().find("Gag-spinner V1.0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsExplainTest,
    ::testing::Values(
        WineDryCase{"LocalRun",
                    false,
                    false,
                    0,
                    {"drop file:    none: a local run", "channel:      standard input and output",
                     "joke file:", "2 jokes", "It would run (exit status 0)."}},
        WineDryCase{"Dorinfo",
                    true,
                    false,
                    0,
                    {"(DORINFOx.DEF)", "node:         3", "caller:       Jane Caller",
                     "time limit:   45 minutes (the drop file)", "It would run (exit status 0)."}},
        WineDryCase{"DorinfoWithNobodyOnStandardInput",
                    true,
                    false,
                    2,
                    {"node:         3", "It would refuse to run (exit status 2)",
                     "gagspinner: standard input is NUL or closed, and DORINFOx.DEF cannot "
                     "name a socket"},
                    true},
        WineDryCase{"Refused",
                    false,
                    true,
                    2,
                    {"It would refuse to run (exit status 2), telling the sysop:",
                     "gagspinner: drop file "}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace gag::test

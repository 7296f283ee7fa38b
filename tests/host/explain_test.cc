#include "host/explain.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "drop_file_text.h"
#include "temp_dir.h"
#include "text_checks.h"
#include "wire/code_page.h"

namespace gag {
namespace {

class ExplainText : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("zrb-joke.txt", "_____\nOne.\n_____\nTwo.\n");
    drop_ = dir_.write("door32.sys", test::kMysticDoor32.text({{1, "0"}})).string();
  }

  DryRun explain(std::vector<std::string> args, const Surroundings& around = {}) const {
    std::vector<std::string> all = {"gagspinner", "--explain", "--dir", dir_.path().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<const char*> argv;
    for (const std::string& arg : all) argv.push_back(arg.c_str());
    return explainRun(parseOptions(static_cast<int>(argv.size()), argv.data()), around);
  }

  test::TempDir dir_;
  std::string drop_;
};

// Each code page by its own name: the charset line once said CP437 whatever --charset asked for.
TEST_F(ExplainText, TheCharsetByItsRealNameForEachCodePage) {
  std::set<std::string> lines;
  const std::string names = codePageNames();
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t end = std::min(names.find(", ", at), names.size());
    const std::string name = names.substr(at, end - at);
    at = end + 2;
    const DryRun dry = explain({"--charset", name, "0", "1", "1"});
    ASSERT_EQ(dry.status, 0) << name << "\n" << dry.text;
    const std::size_t line = dry.text.find("  charset:");
    ASSERT_NE(line, std::string::npos) << dry.text;
    const std::string charset = dry.text.substr(line, dry.text.find('\n', line) - line);
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(charset, "  charset:      " + upper + ", as --charset says") << name;
    lines.insert(charset);
  }
  EXPECT_GT(lines.size(), 10u) << "one line for every code page";
  EXPECT_NE(explain({"--charset", "utf-8", "0", "1", "1"}).text.find("charset:      UTF-8, as"),
            std::string::npos);
}

// Everything the run would tell the sysop, and the plan's own facts, each on its line.
TEST_F(ExplainText, PrintsThePlanAndEveryWarning) {
  Surroundings connected;
  connected.connectedFd = -1;  // a dry run dials nothing
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"an option after the numbers",
       {"2", "1", "1", "--log", "x"},
       0,
       {"joke file:", "warning:      gagspinner: ignored after the three numbers: '--log'", "It "
                                                                                             "would run"}},
      {"memory without a caller",
       {"--seen", "seen.txt", "0", "1", "1"},
       0,
       {"memory:       seen.txt, but no caller is named to remember for",
        "warning:      gagspinner: --seen seen.txt remembers nothing: no caller is named"}},
      {"memory for a caller",
       {"--seen", "seen.txt", "--seen-caller", "bob", "--seen-keep", "3", "0", "1", "1"},
       0,
       {"memory:       seen.txt (not made yet), caller key 'bob': the last 3 jokes shown to bob "
        "are left out of the draw"}},
      {"--seen naming the joke file is refused",
       {"--seen", (dir_.path() / "zrb-joke.txt").string(), "--seen-caller", "bob", "0", "1", "1"},
       2,
       {"It would refuse to run (exit status 2), telling the sysop:\n  gagspinner: --seen and "
        "the joke file name one file, " + (dir_.path() / "zrb-joke.txt").string() +
            ": give each a file of its own"}},
      {"--log naming the memory's lock is refused",
       {"--seen", "seen.txt", "--log", "./seen.txt.lock", "0", "1", "1"},
       2,
       {"gagspinner: --log and --seen's lock name one file, ./seen.txt.lock"}},
      {"--connect",
       {"--connect", "127.0.0.1:2323", "0", "1", "1"},
       0,
       {"drop file:    none: the caller is on the connection",
        "channel:      a connection to 127.0.0.1:2323, dialled at start-up (not now)"}},
      {"a drop file, and --local",
       {"-D", drop_, "--local", "0", "1", "1"},
       0,
       {"door32.sys (DOOR32.SYS), but --local runs on this terminal", "caller:       Zorro",
        "time limit:   none"}},
      {"the joke file's charset", {"--joke-charset", "cp1251", "0", "1", "1"}, 0,
       {"joke file:", ", 2 jokes, read as windows-1251"}},
      {"a count above the file's and a frame delay of none",
       {"3", "1", "0"},
       0,
       {"numbers:      JOKE_COUNT 3, LINE_DELAY 1 ms, FRAME_DELAY 0 ms (no pause)",
        "warning:      gagspinner: JOKE_COUNT 3 is more than the 2 jokes"}},
      {"telnet without a connection is refused",
       {"--telnet", "0", "1", "1"},
       2,
       {"drop file:    none: a local run",
        "It would refuse to run (exit status 2), telling the sysop:\n  gagspinner: --telnet "
        "needs"}},
      {"an option that is wrong ends it at once",
       {"--seen-keep", "none", "0", "1", "1"},
       2,
       {"It would refuse to run (exit status 2), telling the sysop:\n  gagspinner: --seen-keep"}},
  };
  for (const Case& c : cases) {
    const DryRun dry = explain(c.args, connected);
    EXPECT_EQ(dry.status, c.status) << c.name << "\n" << dry.text;
    EXPECT_EQ(test::missingInOrder(dry.text, c.shown), "") << c.name << "\n" << dry.text;
  }
}

}  // namespace
}  // namespace gag

namespace gag {
namespace {

class ExplainGraphics : public ::testing::Test {
 protected:
  DryRun explain(std::vector<std::string> args, const Surroundings& around) const {
    dir_.write("zrb-joke.txt", "_____\nOne.\n");
    std::vector<std::string> all = {"gagspinner", "--explain", "--dir", dir_.path().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<const char*> argv;
    for (const std::string& arg : all) argv.push_back(arg.c_str());
    return explainRun(parseOptions(static_cast<int>(argv.size()), argv.data()), around);
  }
  std::string lineOf(const DryRun& dry, const std::string& label) const {
    const std::size_t at = dry.text.find("  " + label + ":");
    return at == std::string::npos ? "" : dry.text.substr(at, dry.text.find('\n', at) - at);
  }

  test::TempDir dir_;
};

// Which the caller gets, ANSI or plain text, and why; and whether its terminal is asked about
// UTF-8. A board's socket beside a terminal the door does not lead: no warning.
TEST_F(ExplainGraphics, SaysWhichTheCallerGetsAndWhy) {
  Surroundings foreignTerminal;
  foreignTerminal.stdinIsTerminal = true;
  foreignTerminal.isSocket = [](int fd) { return fd == 5; };
  // DOOR32.SYS for a caller on socket 5, line 10 saying whether the caller has ANSI.
  const auto door32 = [&](const char* name, const char* emulation) {
    return dir_.write(name, std::string("2\n5\n38400\nMystic\n1\nJoe\nJoe\n100\n45\n") +
                                emulation + "\n3\n")
        .string();
  };
  const std::string ansi = door32("ansi.sys", "1");
  const std::string plain = door32("plain.sys", "0");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string graphics;
    std::string charsetEnd;
  };
  const Case cases[] = {
      {"the drop file's ANSI", {"-D", ansi}, "ANSI, as the drop file says",
       "unless the caller's terminal, asked, shows it decodes UTF-8"},
      {"the drop file's no ANSI", {"-D", plain},
       "plain text, the drop file says the caller has no ANSI",
       "the door's own for a board, which translates for its callers"},
      {"--graphics plain", {"--graphics", "plain", "-D", ansi}, "plain text, as --graphics says",
       "the door's own for a board, which translates for its callers"},
      {"nothing says", {}, "ANSI, nothing says otherwise", "no UTF-8 terminal"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"0", "1", "1"});
    const DryRun dry = explain(args, foreignTerminal);
    ASSERT_EQ(dry.status, 0) << c.name << "\n" << dry.text;
    EXPECT_TRUE(lineOf(dry, "graphics").starts_with("  graphics:     " + c.graphics))
        << c.name << "\n" << dry.text;
    EXPECT_TRUE(lineOf(dry, "charset").ends_with(c.charsetEnd)) << c.name << "\n" << dry.text;
    EXPECT_EQ(dry.text.find("warning:"), std::string::npos) << c.name << "\n" << dry.text;
  }
}

}  // namespace
}  // namespace gag

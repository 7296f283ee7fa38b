// The real gagspinner-jokes binary as a sysop runs it: check's report and exit
// status on files made by hand, import from files and standard input, and
// Debian's own fortune files imported into joke files that check then passes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "door_process.h"
#include "needed_tools.h"
#include "text_checks.h"

namespace gag::test {
namespace {

namespace fs = std::filesystem;

const fs::path kFortunes = "/usr/share/games/fortunes";

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs gagspinner-jokes with `args` in `dir`, standard input from `stdinFile` if given.
ToolRun runTool(const std::vector<std::string>& args, const fs::path& dir,
                const fs::path& stdinFile = {}) {
  DoorSpawn spawn;
  spawn.program = GAG_JOKES_BINARY;
  spawn.args = args;
  spawn.workDir = dir;
  UniqueFd in;
  if (!stdinFile.empty()) {
    in = UniqueFd(checked(::open(stdinFile.c_str(), O_RDONLY | O_CLOEXEC), "open"));
    spawn.fds[0] = in.get();
  }
  auto tool = DoorProcess::start(spawn, UniqueFd());
  const auto end = tool->waitExit(Ms{60000});
  EXPECT_TRUE(end) << "gagspinner-jokes did not end";
  return {end ? end->code : -1, tool->stdoutText(), tool->stderrText()};
}

// The warnings in check's report that are not about a joke's height.
std::vector<std::string> warningsBesidesHeight(const std::string& report) {
  std::vector<std::string> warnings;
  std::size_t at = 0;
  while (at < report.size()) {
    const std::size_t end = report.find('\n', at);
    const std::string line = report.substr(at, end - at);
    if (line.find(": warning: ") != std::string::npos &&
        line.find(" rows; with the banner") == std::string::npos) {
      warnings.push_back(line);
    }
    at = end == std::string::npos ? report.size() : end + 1;
  }
  return warnings;
}

class JokesToolTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(JokesToolTest, CheckReportsCompilerStyleAndExitsByWhatItFound) {
  dir_.write("clean.txt", "heading\n______\none\n______\ntwo\n");
  dir_.write("odd.txt", "______\n" + std::string(100, 'x') + "\n\tindented\n______\n");
  const ToolRun clean = runTool({"check", "clean.txt"}, dir_.path());
  EXPECT_EQ(clean.code, 0) << clean.out << clean.err;
  EXPECT_EQ(clean.out,
            "clean.txt:1: note: line 1 comes before the first separator: a heading, never shown\n"
            "clean.txt: 2 jokes (JOKE_COUNT 2; 0 counts 2), plain ASCII (reads the same as CP437 "
            "or UTF-8), 0 warnings\n");

  const ToolRun odd = runTool({"check", "clean.txt", "odd.txt"}, dir_.path());
  EXPECT_EQ(odd.code, 1) << odd.out << odd.err;
  EXPECT_EQ(
      missingInOrder(odd.out,
                     {"clean.txt: 2 jokes", "odd.txt:2: warning: 100 characters",
                      "odd.txt:3: warning: tab at column 1", "odd.txt:4: warning: joke 2 is empty",
                      "odd.txt: 2 jokes (JOKE_COUNT 2; 0 counts 2)", "3 warnings\n"}),
      "")
      << odd.out;
  EXPECT_EQ(odd.err, "");
}

// What the door would not read is refused at once, the others still checked: a FIFO with no
// writer once blocked check for good, /dev/zero never ended.
TEST_F(JokesToolTest, CheckOfAFileThatCannotBeReadExitsTwo) {
  dir_.write("clean.txt", "______\none\n");
  checked(mkfifo((dir_.path() / "a-fifo").c_str(), 0600), "mkfifo");
  fs::create_symlink("/dev/zero", dir_.path() / "zeros");
  const struct {
    const char* name;
    std::string why;
  } cases[] = {
      {"missing.txt", "No such file or directory"},
      {"a-fifo", "not a regular file (the door reads only regular files)"},
      {"zeros", "not a regular file (the door reads only regular files)"},
  };
  for (const auto& c : cases) {
    const ToolRun run = runTool({"check", c.name, "clean.txt"}, dir_.path());
    EXPECT_EQ(run.code, 2) << c.name;
    EXPECT_EQ(run.err, std::string("gagspinner-jokes: ") + c.name + ": " + c.why + "\n");
    EXPECT_EQ(missingInOrder(run.out, {"clean.txt: 1 joke"}),
              "");  // the other files are still checked
  }
  const ToolRun usage = runTool({"check"}, dir_.path());
  EXPECT_EQ(usage.code, 2);
  EXPECT_EQ(missingInOrder(usage.err, {"needs a FILE"}), "");
}

TEST_F(JokesToolTest, ImportFromStandardInputThenCheckPasses) {
  const fs::path in = dir_.write("cookies", "one\n%\ntwo,\n\t-- someone\n%\n");
  const ToolRun run = runTool({"import", "-"}, dir_.path(), in);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(
      run.out,
      "Jokes (CP437: \x82) imported by gagspinner-jokes from standard input. Nothing above the "
      "first separator is shown.\n" +
          std::string(75, '_') + "\none\n" + std::string(75, '_') + "\ntwo,\n        -- someone\n");
  EXPECT_EQ(missingInOrder(run.err, {"2 jokes written (JOKE_COUNT 2)"}), "");
  dir_.write("zrb-joke.txt", run.out);
  const ToolRun check = runTool({"check", "zrb-joke.txt"}, dir_.path());
  EXPECT_EQ(check.code, 0) << check.out;
}

TEST_F(JokesToolTest, TheSampleJokeFileIsClean) {
  const ToolRun run = runTool({"check", GAG_SOURCE_DIR "/jokes/zrb-joke.txt"}, dir_.path());
  EXPECT_EQ(run.code, 0) << run.out;
}

// A file named twice, by its own name or a link (Debian links each fortune file as NAME.u8), is
// imported once: `import /usr/share/games/fortunes/*` must not give every joke twice.
TEST_F(JokesToolTest, ImportReadsAFileNamedTwiceOnce) {
  dir_.write("cookies", "one\n%\ntwo\n");
  dir_.write("more", "three\n");
  fs::create_symlink("cookies", dir_.path() / "cookies.u8");
  const ToolRun run = runTool({"import", "cookies", "cookies.u8", "more", "cookies"}, dir_.path());
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(missingInOrder(run.err, {"3 jokes written (JOKE_COUNT 3)"}), "") << run.err;
  EXPECT_EQ(missingInOrder(run.out, {"from cookies, more.", "\none\n", "\ntwo\n", "\nthree\n"}), "")
      << run.out;
}

// Every fortune file Debian ships, imported in one go (strfile's .dat files passed over, the
// .u8 links left out as the same files again), in both output charsets: check may find jokes
// too tall for a screen, and nothing else.
// A directory stands for its fortune files, as fortune reads it: those with a .dat index beside
// them, once each whatever other names they have; the rest is passed over with a note, and a
// subdirectory (a language pack's) no longer ends the run with status 2.
TEST_F(JokesToolTest, ADirectoryIsReadAsFortuneReadsIt) {
  const fs::path fortunes = dir_.path() / "fortunes";
  fs::create_directories(fortunes / "ru");
  dir_.write("fortunes/b-cookies", "second file\n%\n");
  dir_.write("fortunes/b-cookies.dat", "index");
  dir_.write("fortunes/a-cookies", "one\n%\ntwo\n%\n");
  dir_.write("fortunes/a-cookies.dat", "index");
  fs::create_symlink("a-cookies", fortunes / "a-cookies.u8");
  dir_.write("fortunes/notes.txt", "not a fortune file\n");
  dir_.write("fortunes/ru/kniga", "odin\n%\n");
  dir_.write("fortunes/ru/kniga.dat", "index");
  const ToolRun imported = runTool({"import", "fortunes"}, dir_.path());
  EXPECT_EQ(imported.code, 0) << imported.err;
  EXPECT_EQ(missingInOrder(imported.out, {"from fortunes/a-cookies, fortunes/b-cookies.", "\none\n",
                                          "\ntwo\n", "\nsecond file\n"}),
            "")
      << imported.out;
  EXPECT_EQ(imported.out.find("odin"), std::string::npos);
  EXPECT_EQ(missingInOrder(imported.err,
                           {"note: fortunes/notes.txt: no fortune file (no notes.txt.dat index",
                            "note: fortunes/ru: a directory, passed over",
                            "3 jokes written (JOKE_COUNT 3)"}),
            "")
      << imported.err;
  EXPECT_EQ(imported.err.find("a-cookies.u8"), std::string::npos) << imported.err;
  // check reads the same files; a directory with none says so.
  fs::create_directory(dir_.path() / "empty");
  const ToolRun checked = runTool({"check", "fortunes/ru", "empty"}, dir_.path());
  EXPECT_EQ(checked.code, 1) << checked.err;  // a fortune file is no joke file: a warning
  EXPECT_EQ(missingInOrder(checked.out, {"fortunes/ru/kniga:1: warning: no separator"}), "");
  EXPECT_EQ(missingInOrder(checked.err, {"note: empty holds no fortune file"}), "");
}

// Counts in the tool's report read as counts: "1 joke", and the jokes --max-rows left out.
TEST_F(JokesToolTest, ImportCountsWhatItWroteAndLeftOut) {
  dir_.write("one", "just one\n%\n");
  const ToolRun one = runTool({"import", "one"}, dir_.path());
  EXPECT_EQ(one.err, "gagspinner-jokes: 1 joke written (JOKE_COUNT 1)\n");
  dir_.write("tall", "a\nb\nc\n%\nshort\n%\nd\ne\nf\ng\n%\n");
  const ToolRun tall = runTool({"import", "--max-rows", "2", "tall"}, dir_.path());
  EXPECT_EQ(tall.code, 0);
  EXPECT_EQ(tall.err,
            "gagspinner-jokes: 1 joke written (JOKE_COUNT 1)\n"
            "gagspinner-jokes: 2 jokes of more than 2 rows left out (--max-rows 2)\n");
  EXPECT_NE(tall.out.find("\nshort\n"), std::string::npos);
}

// The fortune files of Debian's fortunes-min and fortunes, which tools/deps test installs; a fixed
// list, so that another fortune package on the machine (a language pack's subdirectory, say)
// changes nothing here.
const char* const kDebianFortunes[] = {
    "fortunes",      "literature",   "riddles",                                    // fortunes-min
    "art",           "ascii-art",    "computers",     "cookie",       "debian",    // fortunes
    "definitions",   "disclaimer",   "drugs",         "education",    "ethnic",
    "food",          "goedel",       "humorists",     "kids",         "knghtbrd",
    "law",           "linux",        "linuxcookie",   "love",         "magic",
    "medicine",      "men-women",    "miscellaneous", "news",         "paradoxum",
    "people",        "perl",         "pets",          "platitudes",   "politics",
    "pratchett",     "science",      "songs-poems",   "sports",       "startrek",
    "tao",           "translate-me", "wisdom",        "work",         "zippy"};

TEST_F(JokesToolTest, DebianFortuneFilesImportWithoutWarnings) {
  std::vector<std::string> inputs;
  for (const char* name : kDebianFortunes) {
    const fs::path file = kFortunes / name;
    GAG_NEED_TOOL(fs::is_regular_file(file), file << " (Debian packages fortunes-min, fortunes)");
    inputs.push_back(file.string());
  }
  for (const bool utf8 : {false, true}) {
    std::vector<std::string> args = {"import"};
    if (utf8) args.push_back("--utf-8");
    args.insert(args.end(), inputs.begin(), inputs.end());
    const ToolRun imported = runTool(args, dir_.path());
    ASSERT_EQ(imported.code, 0) << imported.err;
    dir_.write("zrb-joke.txt", imported.out);
    const ToolRun check = runTool({"check", "zrb-joke.txt"}, dir_.path());
    EXPECT_EQ(warningsBesidesHeight(check.out), std::vector<std::string>{}) << "utf8 " << utf8;
    EXPECT_EQ(missingInOrder(check.out, {utf8 ? "read as UTF-8" : "read as CP437"}), "");
    EXPECT_EQ(missingInOrder(imported.err, {" jokes written"}), "");
  }
}

// stats reads what the real door logged: its runs, the joke each drew, how each ended.
TEST_F(JokesToolTest, StatsReadsTheDoorsLog) {
  dir_.write("zrb-joke.txt", "_\nOne\n_\nTwo\n_\nThree\n");
  const std::string log = (dir_.path() / "door.log").string();
  for (int run = 0; run < 3; ++run) {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = {"--log", log, "3", "0", "20"};
    auto door = DoorProcess::onSocketPair(s);
    if (door->readUntil(kFrameAt)) door->send("\r");
    ASSERT_TRUE(door->waitExit());
  }
  {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = {"--log", log, "3", "0"};  // the usage notice: no joke drawn
    ASSERT_TRUE(DoorProcess::onSocketPair(s)->waitExit());
  }
  std::map<int, int> times;
  const std::string logged = slurp(log);
  for (size_t at = 0; (at = logged.find(" joke=", at)) != std::string::npos; ++at) {
    if (logged[at + 6] != '-') ++times[std::atoi(logged.c_str() + at + 6)];
  }
  const ToolRun run = runTool({"stats", "--log", log}, dir_.path());
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("4 runs, ")) << run.out;
  for (int joke = 1; joke <= 3; ++joke) {
    const int n = times[joke];
    const std::string said = n == 0 ? "never" : n == 1 ? "once" : std::to_string(n) + " times";
    EXPECT_NE(run.out.find("  joke " + std::to_string(joke) + ": " + said + "\n"),
              std::string::npos)
        << run.out;
  }
  EXPECT_NE(run.out.find("How the runs ended: enter 3, usage 1\n"), std::string::npos) << run.out;

  const ToolRun missing = runTool({"stats", "--log", "no-such.log"}, dir_.path());
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.err, "gagspinner-jokes: no-such.log: No such file or directory\n");
}

}  // namespace
}  // namespace gag::test

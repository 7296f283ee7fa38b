// The documentation a sysop reads against the door itself: the manual pages as man shows them
// (lintian fails a package on any groff warning), and every option --help lists named in the
// README, the sysop's guide and the manual page.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "door_process.h"
#include "jokes_tool_run.h"
#include "needed_tools.h"
#include "test_support.h"

namespace gag::test {
namespace {

const std::string kDocs = std::string(GAG_SOURCE_DIR) + "/";

// What `command` writes on stdout and stderr.
std::string outputOf(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return "cannot run " + command;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
    out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

TEST(Docs, GroffReadsEachManualPageWithoutAWarning) {
  GAG_NEED_TOOL(std::system("command -v groff >/dev/null 2>&1") == 0, "groff");
  for (const char* page : {"gagspinner.1", "gagspinner-jokes.1"}) {
    EXPECT_EQ(outputOf("LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z " + kDocs + "docs/" + page), "")
        << page;
  }
}

// The sysop's guide as the package ships it, gagspinner-sysop(7), made from SYSOP.md at build time:
// man reads it without a warning, every chapter of the guide is a section of the page, and
// gagspinner(1) leads there.
TEST(Docs, TheSysopPageHoldsEveryChapterOfTheGuide) {
  const std::string page = std::string(GAG_BUILD_DIR) + "gagspinner-sysop.7.gz";
  GAG_NEED_TOOL(std::filesystem::exists(page), "pandoc, which makes " << page);
  GAG_NEED_TOOL(std::system("command -v groff >/dev/null 2>&1") == 0, "groff");
  EXPECT_EQ(outputOf("zcat " + page + " | LC_ALL=C.UTF-8 groff -t -man -Tutf8 -ww -z"), "");
  // As man shows it: a section's title stands alone on its line, at the left margin.
  const std::string shown =
      "\n" + outputOf("zcat " + page + " | LC_ALL=C.UTF-8 groff -t -man -Tutf8 -P-cbou");
  EXPECT_NE(shown.find("\nNAME\n       gagspinner-sysop - "), std::string::npos) << shown;
  std::istringstream guide(slurp(kDocs + "docs/SYSOP.md"));
  int chapters = 0;
  for (std::string line; std::getline(guide, line);) {
    if (!line.starts_with("## ") || line == "## Contents") continue;
    ++chapters;
    std::string title = line.substr(3);
    for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(shown.find("\n" + title + "\n"), std::string::npos) << title;
  }
  EXPECT_GE(chapters, 15);
  EXPECT_NE(slurp(kDocs + "docs/gagspinner.1").find(".BR gagspinner\\-sysop (7)"),
            std::string::npos);
}

// The places in `doc` where an option has an entry of its own: in Markdown the first cell of
// each row of the options table (the one whose heading starts "| option |", any case: a row that
// another table took in, as when a table stands inside it, is no entry), in a manual page each
// bold macro line (.B, .BI, .BR), its \- read as -.
std::string optionEntries(const std::string& doc) {
  const std::string text = slurp(kDocs + doc);
  const bool manPage = doc.ends_with(".1");
  std::string entries;
  std::size_t at = 0;
  bool inTable = false, optionTable = false;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    if (manPage && line.starts_with(".B")) {
      entries += std::regex_replace(line, std::regex(R"(\\-)"), "-") + "\n";
    } else if (!manPage) {
      const bool row = line.starts_with("|");
      if (row && !inTable) {
        std::string heading = line.substr(0, line.find(" | "));
        for (char& c : heading) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        optionTable = heading == "| option";
      }
      inTable = row;
      if (row && optionTable) entries += line.substr(0, line.find(" | ")) + "\n";
    }
    at = end + 1;
  }
  return entries;
}

TEST(Docs, EveryOptionOfTheHelpHasAnEntryInEachDoc) {
  DoorSpawn spawn;
  spawn.args = {"--help"};
  auto door = DoorProcess::start(spawn, UniqueFd());
  ASSERT_TRUE(door->waitExit());
  const std::string help = door->stdoutText();
  std::set<std::string> options;
  static const std::regex option("(^|[ ,])(--[a-z][a-z-]*)");
  for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it) {
    options.insert((*it)[2]);
  }
  ASSERT_GE(options.size(), 10u) << help;
  for (const char* doc : {"README.md", "docs/SYSOP.md", "docs/gagspinner.1"}) {
    const std::string entries = optionEntries(doc);
    for (const std::string& name : options) {
      EXPECT_NE(entries.find(name), std::string::npos) << name << " has no entry in " << doc;
    }
  }
}

// --version is what a sysop quotes in a report: the release, the commit the binaries were built
// from (the one the build wrote down for them, from git) and what they were built for.
TEST(Docs, VersionNamesTheReleaseTheCommitAndThePlatform) {
  DoorSpawn spawn;
  spawn.args = {"--version"};
  auto door = DoorProcess::start(spawn, UniqueFd());
  ASSERT_TRUE(door->waitExit());
  const ToolRun tool = runTool({"--version"}, kDocs);
  const std::string written = slurp(std::string(GAG_BUILD_DIR) + "generated/build_id.h");
  std::smatch define;
  ASSERT_TRUE(std::regex_search(written, define, std::regex(R"re(#define GAG_COMMIT "([^"]*)")re")))
      << written;
  const std::string commit = define[1];
  // Built in a git checkout, the commit is git's own, as git abbreviates it.
  const std::string head = outputOf("git -C " + kDocs + " rev-parse --short=12 HEAD");
  if (head.size() == 13) {
    EXPECT_TRUE(std::regex_match(commit, std::regex("[0-9a-f]{12}(\\+changes)?"))) << commit;
  }
  for (const auto& [program, said] :
       {std::pair{"gagspinner", door->stdoutText()}, std::pair{"gagspinner-jokes", tool.out}}) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(
        said, parts,
        std::regex(std::string(program) +
                   R"( [0-9]+\.[0-9]+\.[0-9]+ \(commit ([0-9a-f]{12}(\+changes)?|unknown), )"
                   R"(built for (linux|windows)-[a-z0-9_]+\)\n)")))
        << said;
    EXPECT_EQ(parts[1], commit) << said;
  }
}

}  // namespace
}  // namespace gag::test

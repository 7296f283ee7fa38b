// The documentation a sysop reads against the door itself: the manual pages as man shows them
// (lintian fails a package on any groff warning), and every option --help lists named in the
// README, the sysop's guide and the manual page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>

#include "door_process.h"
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

// The places in `doc` where an option has an entry of its own: the first cell of each table row
// in Markdown, each bold macro line (.B, .BI, .BR) in a manual page, its \- read as -.
std::string optionEntries(const std::string& doc) {
  const std::string text = slurp(kDocs + doc);
  const bool manPage = doc.ends_with(".1");
  std::string entries;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    if (manPage && line.starts_with(".B")) {
      entries += std::regex_replace(line, std::regex(R"(\\-)"), "-") + "\n";
    } else if (!manPage && line.starts_with("| ")) {
      entries += line.substr(0, line.find(" | ")) + "\n";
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

}  // namespace
}  // namespace gag::test

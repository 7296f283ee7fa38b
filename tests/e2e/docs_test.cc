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
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "door_process.h"
#include "jokes_tool_run.h"
#include "launch/dropfile_formats.h"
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

// Every list of the drop-file formats in the docs names them all, so a new format is added to
// each: a paragraph or table that names all but a third of the table's formats is such a list,
// unless it says it lists only some (a board's own types): "<!-- some formats: ... -->".
TEST(Docs, EveryListOfTheDropFileFormatsNamesThemAll) {
  static const std::regex fontChange(R"(\\f[BIRP])");
  const std::span<const DropFormatRow> formats = dropFormats();
  // Each format by the name boards give the file, its node written any way (DORINFOx.DEF,
  // DORINFO#.DEF, DORINFO1.DEF).
  std::vector<std::regex> names;
  for (const DropFormatRow& row : formats) {
    std::string pattern;
    for (const char c : row.fileName) {
      pattern += c == '*' ? std::string("[^ .]+") : c == '.' ? std::string("\\.") : std::string(1, c);
    }
    names.emplace_back(pattern);
  }
  for (const char* doc : {"README.md", "docs/SYSOP.md", "docs/gagspinner.1",
                          "docs/README-WINDOWS.txt"}) {
    std::istringstream text(std::regex_replace(slurp(kDocs + doc), fontChange, ""));
    std::string paragraph;
    int line = 0, startedAt = 1;
    const auto check = [&] {
      std::vector<std::string_view> missing;
      for (std::size_t i = 0; i < formats.size(); ++i) {
        if (!std::regex_search(paragraph, names[i])) missing.push_back(formats[i].name);
      }
      if (missing.size() * 3 < formats.size() &&
          paragraph.find("<!-- some formats") == std::string::npos) {
        for (const std::string_view name : missing) {
          ADD_FAILURE() << doc << ":" << startedAt << ": this list of drop-file formats lacks "
                        << name << ":\n" << paragraph;
        }
      }
      paragraph.clear();
      startedAt = line + 1;
    };
    for (std::string row; std::getline(text, row);) {
      ++line;
      // A blank line ends a paragraph or a table; in a manual page, so does a paragraph or a
      // section (an indented list of .TP items is one list).
      if (row.find_first_not_of(" \t") == std::string::npos || row.starts_with(".PP") ||
          row.starts_with(".SH") || row.starts_with(".SS")) {
        check();
        continue;
      }
      paragraph += row + "\n";
    }
    check();
  }
}

// docs/CODE-MAP.md has a line for every source file under src/ and none for a file that is gone.
// A failure says the line to add or to take out, so a new file is one line of the map.
TEST(Docs, TheCodeMapHasALineForEverySourceFile) {
  const std::filesystem::path root(kDocs);
  std::istringstream map(slurp(root / "docs/CODE-MAP.md"));
  std::set<std::string> listed;
  static const std::regex entry(R"(^- `(src/[^`]+)\.(h|cc)`(, `\.cc`)?: .+)");
  std::string section;
  for (std::string line; std::getline(map, line);) {
    if (line.starts_with("## ")) section = line.substr(3);
    std::smatch m;
    if (!std::regex_match(line, m, entry)) {
      EXPECT_FALSE(line.starts_with("- `src/")) << "docs/CODE-MAP.md: not a line of the map: "
                                                << line;
      continue;
    }
    const std::string file = m[1].str() + "." + m[2].str();
    EXPECT_EQ(section, file.substr(0, file.rfind('/') + 1))
        << "docs/CODE-MAP.md: " << file << " is listed under \"## " << section << "\"";
    listed.insert(file);
    if (m[3].matched) listed.insert(m[1].str() + ".cc");
  }
  std::set<std::string> present;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root / "src")) {
    const std::string ext = item.path().extension().string();
    if (item.is_regular_file() && (ext == ".h" || ext == ".cc")) {
      present.insert(std::filesystem::relative(item.path(), root).generic_string());
    }
  }
  for (const std::string& file : present) {
    if (listed.contains(file)) continue;
    const std::string folder = file.substr(0, file.rfind('/') + 1);
    const std::string stem = file.substr(0, file.rfind('.'));
    const bool isCc = file.ends_with(".cc");
    if (isCc && listed.contains(stem + ".h")) {
      ADD_FAILURE() << "docs/CODE-MAP.md: " << file << " has no line; under \"## " << folder
                    << "\" change \"- `" << stem << ".h`:\" to \"- `" << stem
                    << ".h`, `.cc`:\"";
    } else if (isCc && present.contains(stem + ".h")) {
      continue;  // the header's line, below, is for both
    } else {
      const bool pair = !isCc && present.contains(stem + ".cc") && !listed.contains(stem + ".cc");
      ADD_FAILURE() << "docs/CODE-MAP.md: " << file << (pair ? " and its .cc have" : " has")
                    << " no line; add under \"## " << folder << "\":\n- `" << file << "`"
                    << (pair ? ", `.cc`" : "") << ": what it holds, in one sentence.";
    }
  }
  for (const std::string& file : listed) {
    EXPECT_TRUE(present.contains(file))
        << "docs/CODE-MAP.md lists " << file << ", which is not there: take it out of its line";
  }
  EXPECT_GT(present.size(), 100u) << "the sources were not found under " << root / "src";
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

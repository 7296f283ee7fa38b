// gagspinner-jokes import on fortune files as Debian ships them and as sysops
// name them: directories read as fortune reads them, the counts it reports,
// and every file of Debian's fortunes-min and fortunes imported into a joke
// file that check then passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jokes_tool_run.h"
#include "needed_tools.h"
#include "text_checks.h"

namespace gag::test {
namespace {

class FortuneImportTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

// A directory stands for its fortune files, as fortune reads it: those with a .dat index beside
// them, once each whatever other names they have; the rest is passed over with a note, and a
// subdirectory (a language pack's) no longer ends the run with status 2.
TEST_F(FortuneImportTest, ADirectoryIsReadAsFortuneReadsIt) {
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
TEST_F(FortuneImportTest, ImportCountsWhatItWroteAndLeftOut) {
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

// Every fortune file Debian ships, imported in one go (strfile's .dat files passed over, the
// .u8 links left out as the same files again), in both output charsets: check may find jokes
// too tall for a screen, and nothing else.
TEST_F(FortuneImportTest, DebianFortuneFilesImportWithoutWarnings) {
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

}  // namespace
}  // namespace gag::test

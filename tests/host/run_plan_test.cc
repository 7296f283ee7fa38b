#include "host/run_plan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/text_reader.h"
#include "temp_dir.h"

namespace gag {
namespace {

RunPlan planFor(std::vector<std::string> args, const test::TempDir* dir = nullptr) {
  HostOptions options;
  if (dir != nullptr) options.directory = dir->path().string();
  options.doorArgs = {"gagspinner"};
  options.doorArgs.insert(options.doorArgs.end(), args.begin(), args.end());
  return planRun(options, DropFileResult{}, Surroundings{});
}

// The numbers as the door will read them: 16 bits, wrapping, and 0 or less counting the jokes.
TEST(RunPlan, NumbersAsTheDoorReadsThem) {
  struct Case {
    const char* typed;
    int16_t read;
    bool changed, counts;
  };
  const std::vector<Case> cases = {
      {"3", 3, false, false},        {"0", 0, false, true},
      {"-1", -1, false, true},       {"70000", 4464, true, false},
      {"65536", 0, true, true},      {"32768", -32768, true, true},
      {"12jokes", 12, true, false},  {"many", 0, true, true},
  };
  for (const Case& c : cases) {
    const RunPlan plan = planFor({c.typed, "300", "80"});
    ASSERT_TRUE(plan.numbers) << c.typed;
    EXPECT_EQ(plan.numbers->jokeCount.typed, c.typed);
    EXPECT_EQ(plan.numbers->jokeCount.read, c.read) << c.typed;
    EXPECT_EQ(plan.numbers->jokeCount.changed(), c.changed) << c.typed;
    EXPECT_EQ(plan.numbers->countsJokes(), c.counts) << c.typed;
  }
  EXPECT_EQ(planFor({"1", "70000", "-5"}).numbers->lineDelay.read, 4464);
  EXPECT_EQ(planFor({"1", "70000", "-5"}).numbers->frameDelay.read, -5);
  EXPECT_FALSE(planFor({"1", "2"}).numbers) << "two numbers: the usage notice";
}

TEST(RunPlan, ADropFileThatCannotBeReadIsTheRefusal) {
  DropFileResult read;
  read.error = "gagspinner: drop file x: cannot be read";
  read.source = "x";
  const RunPlan plan = planRun(HostOptions{}, read, Surroundings{});
  EXPECT_EQ(plan.error, read.error);
  EXPECT_EQ(plan.dropFile.source, "x");
}

// What the joke file holds against the count the door draws from.
TEST(RunPlan, SurveyWarnsOfJokesTheDrawCannotReachOrNeverDraws) {
  const std::string three = "_____\nOne.\n_____\nTwo.\n_____\nThree.\n";
  struct Case {
    const char* name;
    std::string file;
    const char* count;
    int32_t jokes;
    std::string warning;  // a part of the one warning; empty: none
  };
  const std::vector<Case> cases = {
      {"counted", three, "0", 3, ""},
      {"the file's count", three, "3", 3, ""},
      {"a count above the file's", three, "5",  3,
       "JOKE_COUNT 5 is more than the 3 jokes in "},
      {"the draw past the file", three, "5", 3, ": a draw of 4 to 5 (2 in 5) shows no joke"},
      {"a count below the file's", three, "2", 3, "joke 3 never drawn"},
      {"two left out", three + "_____\nFour.\n", "2", 4, "jokes 3 to 4 never drawn"},
      {"a file without jokes", "just text\n", "0", 0, "holds no joke"},
      {"an empty file and a count", "", "7", 0, "holds no joke"},
      {"a separator in a line's middle starts nothing", "a _____\n", "0", 0, "holds no joke"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.write("zrb-joke.txt", c.file);
    const JokeFileSurvey survey = surveyJokeFile(planFor({c.count, "1", "1"}, &dir));
    EXPECT_EQ(survey.openError, 0) << c.name;
    EXPECT_EQ(survey.jokes, c.jokes) << c.name;
    if (c.warning.empty()) {
      EXPECT_TRUE(survey.warnings.empty()) << c.name << ": " << survey.warnings.front();
    } else {
      ASSERT_EQ(survey.warnings.size(), 1u) << c.name;
      EXPECT_NE(survey.warnings[0].find(c.warning), std::string::npos)
          << c.name << ": " << survey.warnings[0];
      EXPECT_EQ(survey.warnings[0].rfind("gagspinner: ", 0), 0u) << survey.warnings[0];
    }
  }
}

// The run tells the sysop of a joke file it cannot read in the same words.
TEST(RunPlan, SurveyOfAFileThatCannotBeRead) {
  test::TempDir dir;
  const JokeFileSurvey missing = surveyJokeFile(planFor({"0", "1", "1"}, &dir));
  EXPECT_EQ(missing.openError, ENOENT);
  ASSERT_EQ(missing.warnings.size(), 1u);
  EXPECT_EQ(missing.warnings[0], "gagspinner: cannot read the joke file " + missing.path + ": " +
                                     TextReader::openErrorText(ENOENT));
  std::filesystem::create_directory(dir.path() / "zrb-joke.txt");
  EXPECT_EQ(surveyJokeFile(planFor({"0", "1", "1"}, &dir)).openError, EISDIR);
}

}  // namespace
}  // namespace gag

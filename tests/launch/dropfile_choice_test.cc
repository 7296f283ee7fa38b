// Which drop file a board's folder gives, as boards leave their folders: the
// files of earlier doors beside this run's, several written at one start, and
// files a day old.
#include "launch/dropfile_choice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace gag {
namespace {

struct ChoiceCase {
  const char* name;
  std::vector<DropFileSeen> files;
  std::string chosen;
  std::string why;  // a part of the reason given
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class DropFileChoose : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DropFileChoose, TakesThisRunsFile) {
  const ChoiceCase& c = GetParam();
  const DropFileChoice choice = chooseDropFile(c.files);
  ASSERT_LT(choice.index, c.files.size());
  EXPECT_EQ(c.files[choice.index].name, c.chosen);
  EXPECT_NE(choice.why.find(c.why), std::string::npos) << choice.why;
}

constexpr std::int64_t kHour = 3600;

INSTANTIATE_TEST_SUITE_P(
    Folders, DropFileChoose,
    ::testing::Values(
        ChoiceCase{"OnlyOne", {{"DORINFO10.DEF", DropFormat::kDorinfo, 3}}, "DORINFO10.DEF",
                   "the only"},
        // A CALLINFO door on Synchronet's node folder, where a DORINFO door ran an hour ago.
        ChoiceCase{"FreshCallinfoBesideAnOldDorinfo",
                   {{"DORINFO1.DEF", DropFormat::kDorinfo, kHour},
                    {"CALLINFO.BBS", DropFormat::kCallinfo, 2}},
                   "CALLINFO.BBS",
                   "the newest"},
        // Synchronet writes EXITINFO.BBS just after DORINFO10.DEF, for the same start.
        ChoiceCase{"SynchronetsPairWrittenTogether",
                   {{"EXITINFO.BBS", DropFormat::kExitinfo, 1},
                    {"DORINFO10.DEF", DropFormat::kDorinfo, 2},
                    {"DOOR32.SYS", DropFormat::kDoor32, 5 * kHour}},
                   "DORINFO10.DEF",
                   "DORINFOx.DEF comes first"},
        // WWIV and Magicka write several formats at once: the table orders them.
        ChoiceCase{"OneStartsSetGoesByTheTable",
                   {{"door.sys", DropFormat::kDoorSys, 0},
                    {"dorinfo1.def", DropFormat::kDorinfo, 0},
                    {"door32.sys", DropFormat::kDoor32, 1},
                    {"chain.txt", DropFormat::kChainTxt, 0}},
                   "door32.sys",
                   "3 others written together"},
        // A real-name CHAIN door after an alias DOOR.SYS door of an earlier call.
        ChoiceCase{"FreshChainBesideAnOldDoorSys",
                   {{"DOOR.SYS", DropFormat::kDoorSys, 20 * 60},
                    {"CHAIN.TXT", DropFormat::kChainTxt, 1}},
                   "CHAIN.TXT",
                   "the newest"},
        // Two DORINFO files of one format: the newer, then the first by name.
        ChoiceCase{"TwoNodesNames",
                   {{"DORINFO1.DEF", DropFormat::kDorinfo, 2 * kHour},
                    {"DORINFO3.DEF", DropFormat::kDorinfo, 1}},
                   "DORINFO3.DEF",
                   "the newest"},
        ChoiceCase{"SameAgeSameFormatByName",
                   {{"DORINFO3.DEF", DropFormat::kDorinfo, 4},
                    {"DORINFO1.DEF", DropFormat::kDorinfo, 4}},
                   "DORINFO1.DEF",
                   "written together"},
        // A clock set back leaves a file dated ahead: it is still the one written last.
        ChoiceCase{"DatedAhead",
                   {{"DOOR32.SYS", DropFormat::kDoor32, 60},
                    {"SFDOORS.DAT", DropFormat::kSfdoors, -kHour}},
                   "SFDOORS.DAT",
                   "the newest"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(DropFileStale, WarnsOfAFileNotWrittenForThisRun) {
  const std::vector<DropFileSeen> files = {{"CHAIN.TXT", DropFormat::kChainTxt, 2},
                                           {"DORINFO1.DEF", DropFormat::kDorinfo, 3 * kHour + 122},
                                           {"EXITINFO.BBS", DropFormat::kExitinfo, 30 * kHour}};
  EXPECT_TRUE(staleDropFileWarnings(files, 0).empty());
  EXPECT_EQ(staleDropFileWarnings(files, 1),
            std::vector<std::string>{"drop file DORINFO1.DEF is 3 h 2 min older than CHAIN.TXT "
                                     "beside it: the board may have written that one for this "
                                     "run"});
  const std::vector<std::string> both = staleDropFileWarnings(files, 2);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1],
            "drop file EXITINFO.BBS was written 30 h ago: boards write it as they start the "
            "door, so it may be an earlier call's");
  // Alone in its folder, a day-old file is still stale; a file written with the newest is not.
  EXPECT_EQ(staleDropFileWarnings({{{"door32.sys", DropFormat::kDoor32, 50 * kHour}}}, 0).size(),
            1u);
  EXPECT_TRUE(staleDropFileWarnings({{{"door.sys", DropFormat::kDoorSys, 9},
                                      {"door32.sys", DropFormat::kDoor32, 0}}},
                                    0)
                  .empty());
}

TEST(DropFileStale, AgesInWords) {
  const std::pair<std::int64_t, const char*> ages[] = {
      {0, "0 s"},           {59, "59 s"},     {60, "1 min"},       {3599, "59 min"},
      {3600, "1 h"},        {3660, "1 h 1 min"}, {47 * kHour, "47 h"}, {72 * kHour, "3 days"},
      {-5, "dated ahead"}};
  for (const auto& [seconds, words] : ages) EXPECT_EQ(ageInWords(seconds), words) << seconds;
}

}  // namespace
}  // namespace gag

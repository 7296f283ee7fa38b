#include "launch/dropfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "drop_file_text.h"
#include "dropfile_cases.h"
#include "launch/dropfile_formats.h"

namespace gag::test {
namespace {

TEST_P(DropFileParse, ReadsTheFieldsOrGivesOneLine) {
  const DropCase& c = GetParam();
  const std::string path = "/bbs/node1/" + c.fileName;
  DropFileResult result = parseDropFile(c.content, path, c.context);
  if (!c.expected) {
    EXPECT_FALSE(result.drop.has_value());
    EXPECT_EQ(result.error, "gagspinner: drop file " + path + ": " + c.error);
    return;
  }
  ASSERT_EQ(result.error, "");
  ASSERT_TRUE(result.drop.has_value());
  const DropFile& d = *result.drop;
  const Expected& e = *c.expected;
  EXPECT_EQ(dropFormatName(d.format), dropFormatName(e.format));
  EXPECT_EQ(d.commType, e.commType);
  EXPECT_EQ(d.handle, e.handle);
  EXPECT_EQ(d.minutesLeft, e.minutesLeft);
  if (e.caller) {
    EXPECT_EQ(d.caller, *e.caller);
  }
  if (e.node) {
    EXPECT_EQ(d.node, *e.node);
  }
  EXPECT_NE(d.nodeFrom.find(e.nodeFrom), std::string::npos) << d.nodeFrom;
  if (e.ansi) {
    EXPECT_EQ(d.ansi, *e.ansi);
  }
  if (e.pageLength) {
    EXPECT_EQ(d.pageLength, *e.pageLength);
  }
}

// NoFinalNewline cuts two bytes off this text, so it has to end in CRLF.
const std::string kMystic = kMysticDoor32.text();

// What a file no format takes is told: the formats told by their first line, then those told
// by their name, each list in the table's order.
std::string neither(const std::string& line1) {
  std::vector<std::string_view> byContent, byName;
  for (const DropFormatRow& row : dropFormats()) {
    (row.toldBy == DropToldBy::kContent ? byContent : byName).push_back(row.name);
  }
  std::string content, names;
  for (std::size_t i = 0; i < byContent.size(); ++i) {
    content += (i == 0 ? "" : i + 1 == byContent.size() ? " nor " : ", ") + std::string(byContent[i]);
  }
  for (const std::string_view name : byName) names += (names.empty() ? "" : ", ") + std::string(name);
  return (byContent.size() > 1 ? "is neither " : "is not ") + content + " (line 1 is " + line1 +
         "), and its name is none of " + names;
}

INSTANTIATE_TEST_SUITE_P(
    Door32, DropFileParse,
    ::testing::Values(
        good("MysticAsWritten", kMystic,
             door32Expect(2, 5).withCaller("Zorro", 3).withScreen(true, std::nullopt)),
        good("Lf", kMysticDoor32.withEol("\n").text(), door32Expect(2, 5)),
        good("NoFinalNewline", kMystic.substr(0, kMystic.size() - 2), door32Expect(2, 5)),
        good("TrailingBlankAndExtraLines", kMystic + "\r\n  \r\nextra\n\n\n", door32Expect(2, 5)),
        good("DosEndOfFileMark", kMystic + "\x1a", door32Expect(2, 5).withCaller("Zorro", 3)),
        good("EndOfFileMarkAfterTheNode", kMysticDoor32.text({{11, "3\x1a"}}),
             door32Expect(2, 5).withCaller("Zorro", 3)),
        good("TelnetHandleMinusOne", kMysticDoor32.text({{2, "-1"}}), door32Expect(2, -1)),
        good("LocalWithLiveSocketNumber", kMysticDoor32.text({{1, "0"}, {2, "7"}}),
             door32Expect(0, -1)),
        good("Serial", kMysticDoor32.text({{1, "1"}, {2, "3"}}), door32Expect(1, 3)),
        good("PaddedFields", kMysticDoor32.text({{1, " 2 "}, {2, "\t5"}, {7, " Zorro  "}}),
             door32Expect(2, 5).withCaller("Zorro", 3)),
        good("NoAliasTakesTheRealName", kMysticDoor32.text({{7, ""}}),
             door32Expect(2, 5).withCaller("Joe Caller", 3)),
        good("AsciiCaller", kMysticDoor32.text({{10, "0"}}),
             door32Expect(2, 5).withScreen(false, std::nullopt)),
        good("GarbledNode", kMysticDoor32.text({{11, "x"}}),
             door32Expect(2, 5).withCaller("Zorro", kNoNode).withNode(kNoNode, "line 11 is 'x'")),
        good("MinutesAtCap", kMysticDoor32.text({{9, "546"}}), door32Expect(2, 5, 546)),
        good("MinutesAbsurd", kMysticDoor32.text({{9, "99999"}}), door32Expect(2, 5, 546)),
        good("MinutesPastLongLong", kMysticDoor32.text({{9, "99999999999999999999999"}}),
             door32Expect(2, 5, 546)),
        good("MinutesZero", kMysticDoor32.text({{9, "0"}}), door32Expect(2, 5, 0)),
        bad("MinutesNegative", kMysticDoor32.text({{9, "-5"}}),
            "line 9 (time left) must be a whole number of minutes, 0 or more, not '-5'"),
        bad("MinutesText", kMysticDoor32.text({{9, "abc"}}),
            "line 9 (time left) must be a whole number of minutes, 0 or more, not 'abc'"),
        bad("MinutesEmpty", kMysticDoor32.text({{9, ""}}),
            "line 9 (time left) must be a whole number of minutes, 0 or more, not ''"),
        good("ExactlyTheSizeLimit", padTo(kMystic, kMaxDropFileBytes), door32Expect(2, 5)),
        bad("Truncated", kMysticDoor32.withEol("\n").text({}, 10),
            "DOOR32.SYS is cut short: 10 lines, 11 needed"),
        bad("CommTypeThree", kMysticDoor32.text({{1, "3"}}),
            "line 1 (comm type) must be 0, 1 or 2, not '3'"),
        bad("HandleNotNumber", kMysticDoor32.text({{2, "abc"}}),
            "line 2 (comm handle) is not a number"),
        bad("HandleTrailingJunk", kMysticDoor32.text({{2, "5x"}}),
            "line 2 (comm handle) is not a number"),
        good("AnyFileName", kMystic, door32Expect(2, 5), "node1.txt")),
    [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(
    DoorSys, DropFileParse,
    ::testing::Values(
        good("GapAsWritten", kGapDoorSys.text(),
             doorSysExpect(1, -1).withCaller("Zorro", 2).withScreen(true, 24), "DOOR.SYS"),
        good("SerialLf", kGapDoorSys.withEol("\n").text(), doorSysExpect(1, -1)),
        good("Local", kGapDoorSys.text({{1, "COM0:"}}), doorSysExpect(0, -1)),
        good("Stdio", kGapDoorSys.text({{1, "COM0:STDIO"}}), doorSysExpect(0, -1)),
        good("Socket", kGapDoorSys.text({{1, "COM0:SOCKET7"}}), doorSysExpect(2, 7)),
        good("SocketLowerCase", kGapDoorSys.text({{1, "com0:socket12"}}), doorSysExpect(2, 12)),
        good("OtherSuffixIsLocal", kGapDoorSys.text({{1, "COM0:PIPE"}}), doorSysExpect(0, -1)),
        good("NoAliasTakesTheFullName", kGapDoorSys.text({{36, ""}}),
             doorSysExpect(1, -1).withCaller("Joe Caller", 2)),
        good("ThirtyOneLinesHaveNoAlias", kGapDoorSys.text({}, 31),
             doorSysExpect(1, -1).withCaller("Joe Caller", 2).withScreen(true, 24)),
        good("TwentyLinesHaveNoPageLength", kGapDoorSys.text({}, 20),
             doorSysExpect(1, -1).withScreen(true, std::nullopt)),
        good("NoGraphics", kGapDoorSys.text({{20, "NG"}, {21, "0"}}),
             doorSysExpect(1, -1).withScreen(false, std::nullopt)),
        good("RipIsAnsi", kGapDoorSys.text({{20, "RIP"}}),
             doorSysExpect(1, -1).withScreen(true, 24)),
        good("PageLengthGarbled", kGapDoorSys.text({{21, "tall"}}),
             doorSysExpect(1, -1).withScreen(true, std::nullopt)),
        good("PageLengthPadded", kGapDoorSys.text({{21, " 50 "}}),
             doorSysExpect(1, -1).withScreen(true, 50)),
        good("SecondsRoundedUp", kGapDoorSys.text({{19, "abc"}, {18, "61"}}),
             doorSysExpect(1, -1, 2)),
        good("SecondsWhenMinutesZero", kGapDoorSys.text({{19, "0"}, {18, "60"}}),
             doorSysExpect(1, -1, 1)),
        good("SecondsAbsurd", kGapDoorSys.text({{19, "-5"}, {18, "99999999"}}),
             doorSysExpect(1, -1, 546)),
        good("BothTimesZero", kGapDoorSys.text({{19, "0"}, {18, "0"}}), doorSysExpect(1, -1, 0)),
        good("MinutesZeroSecondsGarbled", kGapDoorSys.text({{19, "0"}, {18, "x"}}),
             doorSysExpect(1, -1, 0)),
        bad("BothTimesGarbled", kGapDoorSys.text({{19, "-5"}, {18, "abc"}}),
            "line 19 (minutes left) and line 18 (seconds left) must be whole numbers, 0 or "
            "more, not '-5' and 'abc'"),
        good("MinutesPreferred", kGapDoorSys.text({{19, "10"}, {18, "9999"}}),
             doorSysExpect(1, -1, 10)),
        good("MinutesAbsurd", kGapDoorSys.text({{19, "99999"}}), doorSysExpect(1, -1, 546)),
        bad("Truncated", kGapDoorSys.text({}, 19),
            "DOOR.SYS is cut short: 19 lines, at least 20 needed"),
        bad("SocketHandleGarbled", kGapDoorSys.text({{1, "COM0:SOCKETx"}}),
            "line 1 (comm port) has a socket handle that is not a number")),
    [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Garbage, DropFileParse,
    ::testing::Values(
        bad("Empty", "", "is empty"), bad("OnlyBlankLines", "\r\n \n\n", "is empty"),
        bad("OnlyAnEndOfFileMark", "\x1a\r\n", "is empty"),
        bad("Neither", "hello world\nsecond\n", neither("'hello world'")),
        bad("ComWithoutNumber", kGapDoorSys.text({{1, "COM:"}}), neither("'COM:'")),
        bad("ComNumberThenJunk", kGapDoorSys.text({{1, "COM1X"}}), neither("'COM1X'")),
        bad("ControlCharsInQuote", "\x1b[2J\n", neither("'?[2J'")),
        bad("DorinfoWithoutItsNode", kMagickaDorinfo.text(), neither("'Magicka Test BBS'"),
            "DORINFO.DEF"),
        bad("DorinfoWithAMarkThatIsNoLetter", kMagickaDorinfo.text(),
            neither("'Magicka Test BBS'"), "DORINFO_1.DEF"),
        bad("Binary", std::string("2\n5\0\n", 5) + kMystic,
            "holds binary data (NUL bytes), not text"),
        bad("TooLarge", padTo(kMystic, kMaxDropFileBytes + 1), "is too large (over 64 KiB)")),
    [](const auto& test) { return std::string(test.param.name); });

// DOOR.SYS line 1 as boards write it, colon or not: only a socket handle after the
// colon moves the door off standard input and output.
struct PortCase {
  // Becomes part of the gtest name, so it must be unique in the suite and made of letters, digits
  // or underscores.
  const char* name;
  std::string line1;
  int handle;  // -1: standard input and output.
};

// gtest finds this through the namespace of PortCase, so it has to stay there; otherwise a failing
// case is printed as raw bytes.
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

class DoorSysPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(DoorSysPort, LineOneWithOrWithoutTheColon) {
  const PortCase& c = GetParam();
  DropFileResult result = parseDropFile(kGapDoorSys.text({{1, c.line1}}), "/bbs/door.sys");
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.drop->format, DropFormat::kDoorSys);
  EXPECT_EQ(result.drop->handle, c.handle);
  // Checks both directions: a handle of 0 or more needs comm type 2, and -1 must not come with it.
  EXPECT_EQ(result.drop->commType == 2, c.handle >= 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DoorSysPort,
                         ::testing::Values(PortCase{"Com1", "COM1", -1},
                                           PortCase{"Com0", "COM0", -1},
                                           PortCase{"Com1Colon", "COM1:", -1},
                                           PortCase{"Com0Socket5", "COM0:SOCKET5", 5},
                                           PortCase{"LowerCaseCom2", "com2", -1},
                                           PortCase{"Com1TrailingBlank", "COM1 ", -1},
                                           PortCase{"Com10NoColon", "COM10", -1}),
                         [](const auto& test) { return std::string(test.param.name); });

// WWIV writes DOOR32.SYS line 9 in seconds; the board's name on line 4 tells.
struct WwivCase {
  const char* name;
  std::string board;
  std::string timeLeft;
  int minutes;
};

void PrintTo(const WwivCase& c, std::ostream* os) { *os << c.name; }

class Door32Wwiv : public ::testing::TestWithParam<WwivCase> {};

TEST_P(Door32Wwiv, LineNineInTheUnitTheBoardWrites) {
  const WwivCase& c = GetParam();
  DropFileResult result =
      parseDropFile(kWwivDoor32.text({{4, c.board}, {9, c.timeLeft}}), "/bbs/door32.sys");
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.drop->minutesLeft, c.minutes);
}

// WWIV 5.4.0 and 5.9.0 write seconds, rounded up here: 15180 gives 253 and 59 gives 1. The last
// three rows mark where that rule ends: their 253 stays minutes, while read as seconds it would
// shrink to 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, Door32Wwiv,
    ::testing::Values(WwivCase{"Wwiv59", "WWIV 5.9.0", "15180", 253},
                      WwivCase{"Wwiv59OneMinute", "WWIV 5.9.0", "60", 1},
                      WwivCase{"Wwiv59PartOfAMinute", "WWIV 5.9.0", "59", 1},
                      WwivCase{"Wwiv59NoTime", "WWIV 5.9.0", "0", 0},
                      WwivCase{"Wwiv54", "WWIV 5.4.0", "3600", 60},
                      WwivCase{"LowerCase", "wwiv 5.9.0", "120", 2},
                      WwivCase{"Wwiv500Minutes", "WWIV v5.00", "253", 253},
                      WwivCase{"OtherBoardMinutes", "Mystic BBS 1.12", "253", 253},
                      WwivCase{"NameOnlyStartsAlike", "WWIVnet gateway", "253", 253}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(DropFileWwiv, BothFilesOfOneRunReadAsWwivMeantThem) {
  for (const std::string& content : {kWwivDoor32.text(), kWwivDoorSys.text()}) {
    // The second content is a DOOR.SYS under the other format's name, which works because both are
    // told by content.
    DropFileResult result = parseDropFile(content, "/bbs/door32.sys");
    ASSERT_EQ(result.error, "");
    EXPECT_NE(result.drop->commType, 2) << "standard input and output";
    EXPECT_EQ(result.drop->handle, -1);
    EXPECT_EQ(result.drop->minutesLeft, 253);
  }
  DropFileResult seconds = parseDropFile(kWwivDoor32.text({{9, "-60"}}), "/bbs/door32.sys");
  EXPECT_EQ(seconds.error,
            "gagspinner: drop file /bbs/door32.sys: line 9 (time left) must be a whole number of "
            "seconds, 0 or more, not '-60'");
}

// The table itself: every format can be found in a directory by the names boards give it.
TEST(DropFormatTable, EveryFormatIsFoundByTheNamesBoardsGiveIt) {
  for (const DropFormatRow& row : dropFormats()) {
    std::string name(row.fileName);
    for (char& c : name) c = c == '*' ? '3' : static_cast<char>(std::tolower(c));
    // Boards write these names in capitals, in lower case and mixed (Maximus: Dorinfo1.Def).
    EXPECT_EQ(dropFormatNamed(name), &row) << name;
    EXPECT_EQ(&dropFormatRow(row.format), &row) << row.name;
    EXPECT_FALSE(row.nodeFrom.empty()) << row.name;
    EXPECT_EQ(row.toldBy == DropToldBy::kContent, row.looksLike != nullptr) << row.name;
  }
  EXPECT_EQ(dropFormatNamed("DORINFO10.DEF"), &dropFormatRow(DropFormat::kDorinfo));
  EXPECT_EQ(dropFormatNamed("dorinfo1f.def"), &dropFormatRow(DropFormat::kDorinfo));
  EXPECT_EQ(dropFormatNamed("DORINFO.DEF"), nullptr);
  EXPECT_EQ(dropFormatNamed("DORINFO1.DEF.OLD"), nullptr);
  EXPECT_EQ(dropFormatNamed("door32.sys.bak"), nullptr);
  EXPECT_EQ(dropFormatNamed("DOOR.SY"), nullptr);
}

// Each format the door knows has its row: the formats are numbered from 0 on, and the samples'
// switch, which the compiler holds to every one of them, ends where they end.
TEST(DropFormatTable, EveryFormatHasItsRow) {
  int formats = 0;
  for (;; ++formats) {
    const auto format = static_cast<DropFormat>(formats);
    if (dropFileSample(format).first.empty()) break;
    EXPECT_EQ(dropFormatRow(format).format, format) << "format " << formats << " has no row";
  }
  EXPECT_EQ(static_cast<std::size_t>(formats), dropFormats().size());
}

#ifndef _WIN32
// The fuzz target's seeds carry the name the board gives the file on their first line: each
// seed named after a format is read as that format, whatever rows the table gains.
TEST(DropFormatTable, EachFuzzSeedIsTheFormatItsNameSays) {
  const std::filesystem::path corpus = std::filesystem::path(GAG_SOURCE_DIR) / "fuzz/corpus/dropfile";
  std::set<DropFormat> seen;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t newline = bytes.find('\n');
    ASSERT_NE(newline, std::string::npos) << entry.path();
    std::string name = bytes.substr(0, newline);
    DropContext context;
    if (name.ends_with(" +exitinfo")) {
      context.exitinfoWrittenWith = true;
      name.resize(name.size() - 10);
    }
    const DropFormatRow* row = dropFormatNamed(name);
    if (row == nullptr) continue;  // a file no format takes by its name
    const DropFileResult read = parseDropFile(bytes.substr(newline + 1), "seed/" + name, context);
    ASSERT_EQ(read.error, "") << entry.path();
    EXPECT_EQ(read.drop->format, row->format) << entry.path();
    seen.insert(row->format);
  }
  for (const DropFormatRow& row : dropFormats()) {
    EXPECT_TRUE(seen.contains(row.format)) << "no fuzz seed for " << row.name << " in " << corpus;
  }
}
#endif

}  // namespace
}  // namespace gag::test

#include "launch/dropfile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "drop_file_text.h"

namespace gag {
namespace {

using test::door32;
using test::doorSys;
using test::join;
using test::padTo;

constexpr char kPath[] = "/bbs/door32.sys";

struct Expected {
  DropFormat format;
  int commType;
  int handle;
  std::optional<int> minutesLeft;
};

Expected door32Expect(int commType, int handle, std::optional<int> minutes = 45) {
  return {DropFormat::kDoor32, commType, handle, minutes};
}

Expected doorSysExpect(int commType, int handle, std::optional<int> minutes = 45) {
  return {DropFormat::kDoorSys, commType, handle, minutes};
}

struct DropCase {
  const char* name;
  std::string content;
  std::optional<Expected> expected;
  std::string error;  // Checked when `expected` is empty.
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

DropCase good(const char* name, std::string content, Expected expected) {
  return {name, std::move(content), std::move(expected), ""};
}

DropCase bad(const char* name, std::string content, std::string error) {
  return {name, std::move(content), std::nullopt, std::move(error)};
}

class DropFileParse : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropFileParse, ReadsTheFieldsOrGivesOneLine) {
  const DropCase& c = GetParam();
  DropFileResult result = parseDropFile(c.content, kPath);
  if (!c.expected) {
    EXPECT_FALSE(result.drop.has_value());
    EXPECT_EQ(result.error, c.error);
    return;
  }
  ASSERT_EQ(result.error, "");
  ASSERT_TRUE(result.drop.has_value());
  const DropFile& d = *result.drop;
  const Expected& e = *c.expected;
  EXPECT_EQ(d.format, e.format);
  EXPECT_EQ(d.commType, e.commType);
  EXPECT_EQ(d.handle, e.handle);
  EXPECT_EQ(d.minutesLeft, e.minutesLeft);
}

const std::string kError = "gagspinner: drop file /bbs/door32.sys: ";

INSTANTIATE_TEST_SUITE_P(
    Door32, DropFileParse,
    ::testing::Values(
        good("CrLf", door32(), door32Expect(2, 5)),
        good("Lf", door32({}, "\n"), door32Expect(2, 5)),
        good("NoFinalNewline", door32().substr(0, door32().size() - 2), door32Expect(2, 5)),
        good("TrailingBlankAndExtraLines", door32() + "\r\n  \r\nextra\n\n\n", door32Expect(2, 5)),
        good("TelnetHandleMinusOne", door32({{2, "-1"}}), door32Expect(2, -1)),
        good("LocalWithLiveSocketNumber", door32({{1, "0"}, {2, "7"}}), door32Expect(0, -1)),
        good("Serial", door32({{1, "1"}, {2, "3"}}), door32Expect(1, 3)),
        good("PaddedFields", door32({{1, " 2 "}, {2, "\t5"}, {7, " Zorro  "}}), door32Expect(2, 5)),
        good("GarbledNode", door32({{11, "x"}}), door32Expect(2, 5)),
        good("MinutesAtCap", door32({{9, "546"}}), door32Expect(2, 5, 546)),
        good("MinutesAbsurd", door32({{9, "99999"}}), door32Expect(2, 5, 546)),
        good("MinutesPastLongLong", door32({{9, "99999999999999999999999"}}),
             door32Expect(2, 5, 546)),
        good("MinutesZero", door32({{9, "0"}}), door32Expect(2, 5, 0)),
        bad("MinutesNegative", door32({{9, "-5"}}),
            kError + "line 9 (time left) must be a whole number of minutes, 0 or more, not '-5'"),
        bad("MinutesText", door32({{9, "abc"}}),
            kError + "line 9 (time left) must be a whole number of minutes, 0 or more, not 'abc'"),
        bad("MinutesEmpty", door32({{9, ""}}),
            kError + "line 9 (time left) must be a whole number of minutes, 0 or more, not ''"),
        good("ExactlyTheSizeLimit", padTo(door32(), kMaxDropFileBytes), door32Expect(2, 5)),
        bad("Truncated", join({"2", "5", "38400", "BBS", "1", "A", "B", "10", "45", "1"}, "\n"),
            kError + "DOOR32.SYS is cut short: 10 lines, 11 needed"),
        bad("CommTypeThree", door32({{1, "3"}}),
            kError + "line 1 (comm type) must be 0, 1 or 2, not '3'"),
        bad("HandleNotNumber", door32({{2, "abc"}}),
            kError + "line 2 (comm handle) is not a number"),
        bad("HandleTrailingJunk", door32({{2, "5x"}}),
            kError + "line 2 (comm handle) is not a number")),
    [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(
    DoorSys, DropFileParse,
    ::testing::Values(
        good("SerialCrLf", doorSys(), doorSysExpect(1, -1)),
        good("SerialLf", doorSys({}, 52, "\n"), doorSysExpect(1, -1)),
        good("Local", doorSys({{1, "COM0:"}}), doorSysExpect(0, -1)),
        good("Stdio", doorSys({{1, "COM0:STDIO"}}), doorSysExpect(0, -1)),
        good("Socket", doorSys({{1, "COM0:SOCKET7"}}), doorSysExpect(2, 7)),
        good("SocketLowerCase", doorSys({{1, "com0:socket12"}}), doorSysExpect(2, 12)),
        good("OtherSuffixIsLocal", doorSys({{1, "COM0:PIPE"}}), doorSysExpect(0, -1)),
        good("ThirtyOneLines", doorSys({}, 31), doorSysExpect(1, -1)),
        good("TwentyLines", doorSys({}, 20), doorSysExpect(1, -1)),
        good("SecondsRoundedUp", doorSys({{19, "abc"}, {18, "61"}}), doorSysExpect(1, -1, 2)),
        good("SecondsWhenMinutesZero", doorSys({{19, "0"}, {18, "60"}}), doorSysExpect(1, -1, 1)),
        good("SecondsAbsurd", doorSys({{19, "-5"}, {18, "99999999"}}), doorSysExpect(1, -1, 546)),
        good("BothTimesZero", doorSys({{19, "0"}, {18, "0"}}), doorSysExpect(1, -1, 0)),
        good("MinutesZeroSecondsGarbled", doorSys({{19, "0"}, {18, "x"}}), doorSysExpect(1, -1, 0)),
        bad("BothTimesGarbled", doorSys({{19, "-5"}, {18, "abc"}}),
            kError +
                "line 19 (minutes left) and line 18 (seconds left) must be whole numbers, 0 or "
                "more, not '-5' and 'abc'"),
        good("MinutesPreferred", doorSys({{19, "10"}, {18, "9999"}}), doorSysExpect(1, -1, 10)),
        good("MinutesAbsurd", doorSys({{19, "99999"}}), doorSysExpect(1, -1, 546)),
        bad("Truncated", doorSys({}, 19),
            kError + "DOOR.SYS is cut short: 19 lines, at least 20 needed"),
        bad("SocketHandleGarbled", doorSys({{1, "COM0:SOCKETx"}}),
            kError + "line 1 (comm port) has a socket handle that is not a number")),
    [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Garbage, DropFileParse,
    ::testing::Values(bad("Empty", "", kError + "is empty"),
                      bad("OnlyBlankLines", "\r\n \n\n", kError + "is empty"),
                      bad("Neither", "hello world\nsecond\n",
                          kError + "is neither DOOR32.SYS nor DOOR.SYS (line 1 is 'hello world')"),
                      bad("ComWithoutNumber", doorSys({{1, "COM:"}}),
                          kError + "is neither DOOR32.SYS nor DOOR.SYS (line 1 is 'COM:')"),
                      bad("ComNumberThenJunk", doorSys({{1, "COM1X"}}),
                          kError + "is neither DOOR32.SYS nor DOOR.SYS (line 1 is 'COM1X')"),
                      bad("ControlCharsInQuote", "\x1b[2J\n",
                          kError + "is neither DOOR32.SYS nor DOOR.SYS (line 1 is '?[2J')"),
                      bad("Binary", std::string("2\n5\0\n", 5) + door32(),
                          kError + "holds binary data (NUL bytes), not text"),
                      bad("TooLarge", padTo(door32(), kMaxDropFileBytes + 1),
                          kError + "is too large (over 64 KiB)")),
    [](const auto& test) { return std::string(test.param.name); });

// DOOR.SYS line 1 as boards write it, colon or not: only a socket handle after the
// colon moves the door off standard input and output.
struct PortCase {
  const char* name;
  std::string line1;
  int handle;  // -1: standard input and output.
};

void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

class DoorSysPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(DoorSysPort, LineOneWithOrWithoutTheColon) {
  const PortCase& c = GetParam();
  DropFileResult result = parseDropFile(doorSys({{1, c.line1}}), kPath);
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.drop->format, DropFormat::kDoorSys);
  EXPECT_EQ(result.drop->handle, c.handle);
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
  DropFileResult result = parseDropFile(test::wwivDoor32(c.timeLeft, c.board), kPath);
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.drop->minutesLeft, c.minutes);
}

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
  for (const std::string& content : {test::wwivDoor32(), test::wwivDoorSys()}) {
    DropFileResult result = parseDropFile(content, kPath);
    ASSERT_EQ(result.error, "");
    EXPECT_NE(result.drop->commType, 2) << "standard input and output";
    EXPECT_EQ(result.drop->handle, -1);
    EXPECT_EQ(result.drop->minutesLeft, 253);
  }
  DropFileResult seconds = parseDropFile(test::wwivDoor32("-60"), kPath);
  EXPECT_EQ(seconds.error,
            kError + "line 9 (time left) must be a whole number of seconds, 0 or more, not '-60'");
}

}  // namespace
}  // namespace gag

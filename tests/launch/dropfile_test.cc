#include "launch/dropfile.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "drop_file_text.h"
#include "launch/dropfile_formats.h"

namespace gag {
namespace {

using test::exitinfoBbs;
using test::kGapDoorSys;
using test::kMagickaDorinfo;
using test::kMysticDoor32;
using test::kSynchronetCallinfo;
using test::kSynchronetSfdoors;
using test::kWwivChainTxt;
using test::kWwivDoor32;
using test::kWwivDoorSys;
using test::kWwivDorinfo;
using test::padTo;

// What a case expects of the parsed file; the fields left empty are not checked.
struct Expected {
  DropFormat format;
  int commType;
  int handle;
  std::optional<int> minutesLeft;
  std::optional<std::string> caller = std::nullopt;
  std::optional<int> node = std::nullopt;
  std::optional<std::optional<bool>> ansi = std::nullopt;
  std::optional<std::optional<int>> pageLength = std::nullopt;

  Expected withCaller(std::string name, int number) && {
    caller = std::move(name);
    node = number;
    return std::move(*this);
  }
  Expected withScreen(std::optional<bool> isAnsi, std::optional<int> rows) && {
    ansi = isAnsi;
    pageLength = rows;
    return std::move(*this);
  }
};

Expected door32Expect(int commType, int handle, std::optional<int> minutes = 45) {
  return {DropFormat::kDoor32, commType, handle, minutes};
}

Expected doorSysExpect(int commType, int handle, std::optional<int> minutes = 45) {
  return {DropFormat::kDoorSys, commType, handle, minutes};
}

// The formats that cannot name a socket: the door runs on standard input and output.
Expected onStdio(DropFormat format, int commType, std::optional<int> minutes) {
  return {format, commType, -1, minutes};
}

// One file as a board left it: the name it has on disk (the formats known by name are
// told by it), its bytes, and the fields or the one line of refusal it must give.
struct DropCase {
  const char* name;
  std::string fileName;
  std::string content;
  std::optional<Expected> expected;
  std::string error;  // Checked when `expected` is empty.
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

DropCase good(const char* name, std::string content, Expected expected,
              std::string fileName = "door32.sys") {
  return {name, std::move(fileName), std::move(content), std::move(expected), ""};
}

DropCase bad(const char* name, std::string content, std::string error,
             std::string fileName = "door32.sys") {
  return {name, std::move(fileName), std::move(content), std::nullopt, std::move(error)};
}

class DropFileParse : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropFileParse, ReadsTheFieldsOrGivesOneLine) {
  const DropCase& c = GetParam();
  const std::string path = "/bbs/node1/" + c.fileName;
  DropFileResult result = parseDropFile(c.content, path);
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
  if (e.ansi) {
    EXPECT_EQ(d.ansi, *e.ansi);
  }
  if (e.pageLength) {
    EXPECT_EQ(d.pageLength, *e.pageLength);
  }
}

const std::string kMystic = kMysticDoor32.text();

std::string neither(const std::string& line1) {
  return "is neither DOOR32.SYS nor DOOR.SYS (line 1 is " + line1 +
         "), and its name is none of DORINFOx.DEF, CHAIN.TXT, CALLINFO.BBS, SFDOORS.DAT, "
         "EXITINFO.BBS";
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
             door32Expect(2, 5).withCaller("Zorro", 0)),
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
        bad("DorinfoWithTwoMarks", kMagickaDorinfo.text(), neither("'Magicka Test BBS'"),
            "DORINFO12.DEF"),
        bad("Binary", std::string("2\n5\0\n", 5) + kMystic,
            "holds binary data (NUL bytes), not text"),
        bad("TooLarge", padTo(kMystic, kMaxDropFileBytes + 1), "is too large (over 64 KiB)")),
    [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Dorinfo, DropFileParse,
    ::testing::Values(
        good("MagickaAsWritten", kMagickaDorinfo.text(),
             onStdio(DropFormat::kDorinfo, 1, 45)
                 .withCaller("Jane Caller", 1)
                 .withScreen(true, std::nullopt),
             "dorinfo1.def"),
        good("NodeFromTheName", kMagickaDorinfo.text(),
             onStdio(DropFormat::kDorinfo, 1, 45).withCaller("Jane Caller", 3), "DORINFO3.DEF"),
        good("NodeTenIsA", kMagickaDorinfo.text(),
             onStdio(DropFormat::kDorinfo, 1, 45).withCaller("Jane Caller", 10), "DORINFOA.DEF"),
        good("NodeTenAsEnigmaWritesIt", kMagickaDorinfo.text(),
             onStdio(DropFormat::kDorinfo, 1, 45).withCaller("Jane Caller", 10), "dorinfo0.def"),
        good("NodeThirtyFiveIsZ", kMagickaDorinfo.text(),
             onStdio(DropFormat::kDorinfo, 1, 45).withCaller("Jane Caller", 35), "Dorinfoz.Def"),
        good("WwivOnItsConsole", kWwivDorinfo.text(),
             onStdio(DropFormat::kDorinfo, 0, 252)
                 .withCaller("SYSOP", 1)
                 .withScreen(true, std::nullopt),
             "dorinfo1.def"),
        good("TwelveLinesLf", kMagickaDorinfo.withEol("\n").text({}, 12),
             onStdio(DropFormat::kDorinfo, 1, 45), "DORINFO1.DEF"),
        good("MaximusPadsTheNetworkLine", kMagickaDorinfo.text({{6, " 0"}, {12, " 45 "}}),
             onStdio(DropFormat::kDorinfo, 1, 45), "Dorinfo1.Def"),
        good("AnsiInColourIsTwo", kMagickaDorinfo.text({{10, "2"}}),
             onStdio(DropFormat::kDorinfo, 1, 45).withScreen(true, std::nullopt), "DORINFO1.DEF"),
        good("PlainText", kMagickaDorinfo.text({{10, "0"}}),
             onStdio(DropFormat::kDorinfo, 1, 45).withScreen(false, std::nullopt), "DORINFO1.DEF"),
        good("OneNameOnly", kMagickaDorinfo.text({{8, ""}}),
             onStdio(DropFormat::kDorinfo, 1, 45).withCaller("Jane", 1), "DORINFO1.DEF"),
        good("ExtraLinesAndEndOfFileMark", kMagickaDorinfo.text() + "extra\r\n\x1a",
             onStdio(DropFormat::kDorinfo, 1, 45), "DORINFO1.DEF"),
        good("MinutesAbsurd", kMagickaDorinfo.text({{12, "32767"}}),
             onStdio(DropFormat::kDorinfo, 1, 546), "DORINFO1.DEF"),
        bad("CutBeforeTheMinutes", kMagickaDorinfo.text({}, 11),
            "DORINFOx.DEF is cut short: 11 lines, at least 12 needed", "DORINFO1.DEF"),
        bad("MinutesGarbled", kMagickaDorinfo.text({{12, "lots"}}),
            "line 12 (minutes left) must be a whole number, 0 or more, not 'lots'", "DORINFO1.DEF"),
        bad("MinutesNegative", kMagickaDorinfo.text({{12, "-1"}}),
            "line 12 (minutes left) must be a whole number, 0 or more, not '-1'", "DORINFO1.DEF"),
        bad("BinaryInside", std::string("X\0", 2) + kMagickaDorinfo.text(),
            "holds binary data (NUL bytes), not text", "DORINFO1.DEF")),
    [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(
    ChainTxt, DropFileParse,
    ::testing::Values(
        good("WwivAsWritten", kWwivChainTxt.text(),
             onStdio(DropFormat::kChainTxt, 1, 253).withCaller("SYSOP", 0).withScreen(true, 25),
             "chain.txt"),
        good("CrLf", kWwivChainTxt.withEol("\r\n").text(), onStdio(DropFormat::kChainTxt, 1, 253),
             "CHAIN.TXT"),
        good("ThirtyLinesOfWwiv4", kWwivChainTxt.text({}, 30),
             onStdio(DropFormat::kChainTxt, 1, 253), "CHAIN.TXT"),
        good("SixteenLines", kWwivChainTxt.text({}, 16), onStdio(DropFormat::kChainTxt, 1, 253),
             "CHAIN.TXT"),
        good("LocalConsole", kWwivChainTxt.text({{15, "0"}, {20, "KB"}}),
             onStdio(DropFormat::kChainTxt, 0, 253), "CHAIN.TXT"),
        good("NoAnsi", kWwivChainTxt.text({{14, "0"}}),
             onStdio(DropFormat::kChainTxt, 1, 253).withScreen(false, 25), "CHAIN.TXT"),
        good("NoAliasTakesTheRealName", kWwivChainTxt.text({{2, ""}}),
             onStdio(DropFormat::kChainTxt, 1, 253).withCaller("Test Sysop", 0), "CHAIN.TXT"),
        good("WholeSeconds", kWwivChainTxt.text({{16, "15180"}}),
             onStdio(DropFormat::kChainTxt, 1, 253), "CHAIN.TXT"),
        good("FractionOfASecondRoundsUp", kWwivChainTxt.text({{16, "2225.78"}}),
             onStdio(DropFormat::kChainTxt, 1, 38), "CHAIN.TXT"),
        good("LastSecond", kWwivChainTxt.text({{16, "0.50"}}), onStdio(DropFormat::kChainTxt, 1, 1),
             "CHAIN.TXT"),
        good("NoTimeLeft", kWwivChainTxt.text({{16, "       0.00"}}),
             onStdio(DropFormat::kChainTxt, 1, 0), "CHAIN.TXT"),
        good("ScreenLinesGarbled", kWwivChainTxt.text({{10, "x"}}),
             onStdio(DropFormat::kChainTxt, 1, 253).withScreen(true, std::nullopt), "CHAIN.TXT"),
        bad("CutBeforeTheSeconds", kWwivChainTxt.text({}, 15),
            "CHAIN.TXT is cut short: 15 lines, at least 16 needed", "CHAIN.TXT"),
        bad("SecondsNegative", kWwivChainTxt.text({{16, "-60.00"}}),
            "line 16 (seconds left) must be a number, 0 or more, not '-60.00'", "CHAIN.TXT"),
        bad("SecondsWithTwoPoints", kWwivChainTxt.text({{16, "1.2.3"}}),
            "line 16 (seconds left) must be a number, 0 or more, not '1.2.3'", "CHAIN.TXT"),
        bad("SecondsMissing", kWwivChainTxt.text({{16, ""}}),
            "line 16 (seconds left) must be a number, 0 or more, not ''", "CHAIN.TXT")),
    [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Callinfo, DropFileParse,
    ::testing::Values(
        good(
            "SynchronetAsWritten", kSynchronetCallinfo.text(),
            onStdio(DropFormat::kCallinfo, 1, 45).withCaller("Jane Caller", 4).withScreen(true, 24),
            "CALLINFO.BBS"),
        good("Local", kSynchronetCallinfo.text({{28, "LOCAL"}}),
             onStdio(DropFormat::kCallinfo, 0, 45), "callinfo.bbs"),
        good("Mono", kSynchronetCallinfo.text({{6, "MONO"}}),
             onStdio(DropFormat::kCallinfo, 1, 45).withScreen(false, 24), "CALLINFO.BBS"),
        good("WwivThirtyOneLinesWithoutANode", kSynchronetCallinfo.withEol("\n").text({}, 31),
             onStdio(DropFormat::kCallinfo, 1, 45).withCaller("Jane Caller", 0), "callinfo.bbs"),
        good("SixLines", kSynchronetCallinfo.text({}, 6),
             onStdio(DropFormat::kCallinfo, 1, 45)
                 .withCaller("Jane Caller", 0)
                 .withScreen(true, std::nullopt),
             "CALLINFO.BBS"),
        bad("CutBeforeTheGraphics", kSynchronetCallinfo.text({}, 5),
            "CALLINFO.BBS is cut short: 5 lines, at least 6 needed", "CALLINFO.BBS"),
        bad("MinutesGarbled", kSynchronetCallinfo.text({{5, "4 5"}}),
            "line 5 (minutes left) must be a whole number, 0 or more, not '4 5'", "CALLINFO.BBS")),
    [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Sfdoors, DropFileParse,
    ::testing::Values(
        good("SynchronetAsWritten", kSynchronetSfdoors.text(),
             onStdio(DropFormat::kSfdoors, 1, 45)
                 .withCaller("Jane Caller", 5)
                 .withScreen(true, std::nullopt),
             "SFDOORS.DAT"),
        good("LocalOnComZero", kSynchronetSfdoors.text({{6, "0"}}),
             onStdio(DropFormat::kSfdoors, 0, 45), "sfdoors.dat"),
        good("NoAnsi", kSynchronetSfdoors.text({{10, "FALSE"}}),
             onStdio(DropFormat::kSfdoors, 1, 45).withScreen(false, std::nullopt), "SFDOORS.DAT"),
        good("OldTenLinesWithoutANode", kSynchronetSfdoors.text({}, 10),
             onStdio(DropFormat::kSfdoors, 1, 45).withCaller("Jane Caller", 0), "SFDOORS.DAT"),
        bad("CutBeforeTheAnsiFlag", kSynchronetSfdoors.text({}, 9),
            "SFDOORS.DAT is cut short: 9 lines, at least 10 needed", "SFDOORS.DAT"),
        bad("MinutesGarbled", kSynchronetSfdoors.text({{7, "x"}}),
            "line 7 (minutes left) must be a whole number, 0 or more, not 'x'", "SFDOORS.DAT")),
    [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Exitinfo, DropFileParse,
    ::testing::Values(
        good("RemoteAccess2", exitinfoBbs(2363, "Jane Caller", 38400, true, 45),
             onStdio(DropFormat::kExitinfo, 1, 45)
                 .withCaller("Jane Caller", 0)
                 .withScreen(true, std::nullopt),
             "EXITINFO.BBS"),
        good("QuickBbsAsSynchronetWritesIt", exitinfoBbs(903, "Jane Caller", 38400, true, 45),
             onStdio(DropFormat::kExitinfo, 1, 45)
                 .withCaller("Jane Caller", 0)
                 .withScreen(true, std::nullopt),
             "exitinfo.bbs"),
        good("RemoteAccess1", exitinfoBbs(1493, "Joe", 2400, false, 10),
             onStdio(DropFormat::kExitinfo, 1, 10)
                 .withCaller("Joe", 0)
                 .withScreen(false, std::nullopt),
             "EXITINFO.BBS"),
        good("ShortestRecord", exitinfoBbs(437, "Joe", 0, false, 5),
             onStdio(DropFormat::kExitinfo, 0, 5).withCaller("Joe", 0), "EXITINFO.BBS"),
        good("LongestName", exitinfoBbs(2363, std::string(35, 'N'), 0, true, 45),
             onStdio(DropFormat::kExitinfo, 0, 45).withCaller(std::string(35, 'N'), 0),
             "EXITINFO.BBS"),
        good("ControlBytesInTheName", exitinfoBbs(2363, "Jo\x1b[2Je", 0, true, 45),
             onStdio(DropFormat::kExitinfo, 0, 45).withCaller("Jo?[2Je", 0), "EXITINFO.BBS"),
        good("MinutesAbsurd", exitinfoBbs(2363, "Joe", 0, true, 32767),
             onStdio(DropFormat::kExitinfo, 0, 546), "EXITINFO.BBS"),
        bad("CutShort", exitinfoBbs(436, "Joe", 0, true, 45),
            "EXITINFO.BBS is cut short: 436 bytes, at least 437 needed", "EXITINFO.BBS"),
        bad("Empty", "", "EXITINFO.BBS is cut short: 0 bytes, at least 437 needed", "EXITINFO.BBS"),
        bad(
            "NameLengthPastItsRoom",
            [] {
              std::string bytes = exitinfoBbs(2363, "Joe", 0, true, 45);
              bytes[241] = static_cast<char>(200);
              return bytes;
            }(),
            "the caller's name (byte 241) says 200 characters, but 35 at most fit there",
            "EXITINFO.BBS"),
        bad("MinutesNegative", exitinfoBbs(2363, "Joe", 0, true, -5),
            "the time limit (byte 1293) must be 0 minutes or more, not -5", "EXITINFO.BBS")),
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
  DropFileResult result = parseDropFile(kGapDoorSys.text({{1, c.line1}}), "/bbs/door.sys");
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
  DropFileResult result =
      parseDropFile(kWwivDoor32.text({{4, c.board}, {9, c.timeLeft}}), "/bbs/door32.sys");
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
  for (const std::string& content : {kWwivDoor32.text(), kWwivDoorSys.text()}) {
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
    for (char& c : name) c = c == '?' ? '3' : static_cast<char>(std::tolower(c));
    // Boards write these names in capitals, in lower case and mixed (Maximus: Dorinfo1.Def).
    EXPECT_EQ(dropFormatNamed(name), &row) << name;
    EXPECT_EQ(&dropFormatRow(row.format), &row) << row.name;
    EXPECT_FALSE(row.nodeFrom.empty()) << row.name;
    EXPECT_EQ(row.toldBy == DropToldBy::kContent, row.looksLike != nullptr) << row.name;
  }
  EXPECT_EQ(dropFormatNamed("door32.sys.bak"), nullptr);
  EXPECT_EQ(dropFormatNamed("DOOR.SY"), nullptr);
}

}  // namespace
}  // namespace gag

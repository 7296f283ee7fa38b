// The formats that cannot name a socket, each as boards write it and broken as boards
// break it: the door reads the caller, the time left and the node, and runs on standard
// input and output.
#include <gtest/gtest.h>

#include <string>

#include "drop_file_text.h"
#include "dropfile_cases.h"
#include "launch/dropfile.h"

namespace gag::test {
namespace {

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
        // Synchronet names the file after its node in hexadecimal (%X) and writes EXITINFO.BBS
        // with it: node 16 is DORINFO10.DEF, node 256 DORINFO100.DEF.
        besideExitinfo(good("SynchronetNodeSixteen", kMagickaDorinfo.text(),
                            onStdio(DropFormat::kDorinfo, 1, 45).withNode(16, "hexadecimal"),
                            "DORINFO10.DEF")),
        besideExitinfo(good("SynchronetNodeTwoHundredFiftySix", kMagickaDorinfo.text(),
                            onStdio(DropFormat::kDorinfo, 1, 45).withNode(256, "hexadecimal"),
                            "DORINFO100.DEF")),
        // A letter in a longer name is Synchronet's hexadecimal, with or without EXITINFO.BBS.
        good("SynchronetNodeThirtyOne", kMagickaDorinfo.text(),
             onStdio(DropFormat::kDorinfo, 1, 45).withNode(31, "hexadecimal"), "DORINFO1F.DEF"),
        good("SynchronetLowerCaseNodeTwentySix", kMagickaDorinfo.text(),
             onStdio(DropFormat::kDorinfo, 1, 45).withNode(26, "hexadecimal"), "dorinfo1a.def"),
        good("SynchronetNodeTwelveIsOneLetter", kMagickaDorinfo.text(),
             onStdio(DropFormat::kDorinfo, 1, 45).withNode(12, "DORINFOC.DEF"), "DORINFOC.DEF"),
        // Maximus' dorinfo.mex writes the task in decimal.
        good("MaximusTaskTwelve", kMagickaDorinfo.text(),
             onStdio(DropFormat::kDorinfo, 1, 45).withNode(12, "decimal"), "dorinfo12.def"),
        good("MaximusTaskOneHundred", kMagickaDorinfo.text(),
             onStdio(DropFormat::kDorinfo, 1, 45).withNode(100, "decimal"), "dorinfo100.def"),
        // One character is read alike either way: EXITINFO.BBS beside it changes nothing.
        besideExitinfo(good("SynchronetNodeNine", kMagickaDorinfo.text(),
                            onStdio(DropFormat::kDorinfo, 1, 45).withNode(9, "DORINFO9.DEF"),
                            "DORINFO9.DEF")),
        good("NodePartOfLettersPastF", kMagickaDorinfo.text(),
             onStdio(DropFormat::kDorinfo, 1, 45)
                 .withNode(kNoNode, "neither decimal nor hexadecimal"),
             "DORINFOXYZ.DEF"),
        good("NodePartTooLong", kMagickaDorinfo.text(),
             onStdio(DropFormat::kDorinfo, 1, 45)
                 .withNode(kNoNode, "neither decimal nor hexadecimal"),
             "DORINFO12345.DEF"),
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
             onStdio(DropFormat::kChainTxt, 1, 253).withCaller("SYSOP", kNoNode).withScreen(true, 25),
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
             onStdio(DropFormat::kChainTxt, 1, 253).withCaller("Test Sysop", kNoNode), "CHAIN.TXT"),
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
             onStdio(DropFormat::kCallinfo, 1, 45)
                 .withCaller("Jane Caller", kNoNode)
                 .withNode(kNoNode, "this file has no node line (WWIV writes 31 lines)"),
             "callinfo.bbs"),
        good("SixLines", kSynchronetCallinfo.text({}, 6),
             onStdio(DropFormat::kCallinfo, 1, 45)
                 .withCaller("Jane Caller", kNoNode)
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
             onStdio(DropFormat::kSfdoors, 1, 45)
                 .withCaller("Jane Caller", kNoNode)
                 .withNode(kNoNode, "this file has no node line"),
             "SFDOORS.DAT"),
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
                 .withCaller("Jane Caller", kNoNode)
                 .withScreen(true, std::nullopt),
             "EXITINFO.BBS"),
        good("QuickBbsAsSynchronetWritesIt", exitinfoBbs(903, "Jane Caller", 38400, true, 45),
             onStdio(DropFormat::kExitinfo, 1, 45)
                 .withCaller("Jane Caller", kNoNode)
                 .withScreen(true, std::nullopt),
             "exitinfo.bbs"),
        good("RemoteAccess1", exitinfoBbs(1493, "Joe", 2400, false, 10),
             onStdio(DropFormat::kExitinfo, 1, 10)
                 .withCaller("Joe", kNoNode)
                 .withScreen(false, std::nullopt),
             "EXITINFO.BBS"),
        good("ShortestRecord", exitinfoBbs(437, "Joe", 0, false, 5),
             onStdio(DropFormat::kExitinfo, 0, 5).withCaller("Joe", kNoNode), "EXITINFO.BBS"),
        good("LongestName", exitinfoBbs(2363, std::string(35, 'N'), 0, true, 45),
             onStdio(DropFormat::kExitinfo, 0, 45).withCaller(std::string(35, 'N'), kNoNode),
             "EXITINFO.BBS"),
        good("ControlBytesInTheName", exitinfoBbs(2363, "Jo\x1b[2Je", 0, true, 45),
             onStdio(DropFormat::kExitinfo, 0, 45).withCaller("Jo?[2Je", kNoNode), "EXITINFO.BBS"),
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

}  // namespace
}  // namespace gag::test

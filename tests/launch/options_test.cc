// Every option of the one table, in one file because the order rules, each
// option's spellings, the refusals and --help are all read from that table and a
// case for a new option belongs beside its neighbours in each of them.
#include "launch/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace gag {
namespace {

// Puts the program name in front, as the system does, and passes pointers into args. No null
// pointer follows the last one, so parseOptions has to go by the count. The array is gone when
// this returns, and args may follow soon after, so the result must own the strings it keeps.
OptionsResult parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"gagspinner"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return parseOptions(static_cast<int>(argv.size()), argv.data());
}

using Args = std::vector<std::string>;

// Where each option stands must not matter: the door's arguments come out in
// their order with every option taken out, up to "--".
struct OrderCase {
  // Ends up in the gtest name, so it may hold letters, digits and underscores only and must differ
  // from the other rows.
  const char* name;
  Args args;
  Args doorArgs;    // Without the program name.
  std::string dir;  // What --dir was set to; empty when it was not given.
  bool telnet = false;
  std::string notice = {};  // For the sysop: what was ignored after the numbers.
};

// Lets gtest name the case in a failure instead of dumping its bytes; it is found through the
// namespace of OrderCase.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class OptionsOrder : public ::testing::TestWithParam<OrderCase> {};

// Checks what is taken out as an option and what is left for the door, along with the notice. The
// parse must succeed for every row: what is ignored after the numbers gives a notice, not an
// error.
TEST_P(OptionsOrder, OptionsAreTakenWhereverTheyStand) {
  const OrderCase& c = GetParam();
  OptionsResult result = parse(c.args);
  ASSERT_EQ(result.error, "");
  // The program name stays in front of the door's arguments, so they keep the positions of an
  // ordinary argv.
  Args expected = {"gagspinner"};
  expected.insert(expected.end(), c.doorArgs.begin(), c.doorArgs.end());
  EXPECT_EQ(result.options.doorArgs, expected);
  EXPECT_EQ(result.options.directory.value_or(""), c.dir);
  EXPECT_EQ(result.options.telnet, c.telnet);
  EXPECT_EQ(result.notice, c.notice);
  // No row gives --record or --log before the third number, so both paths have to stay empty. This
  // is what keeps text appended by a board from choosing a file to write.
  EXPECT_EQ(result.options.recordPath, "");
  EXPECT_EQ(result.options.logPath, "");
}

// A dash does not make an option by itself: '-', '-1' and even '-7x' go to the door. An option
// that needs a value takes the next argument whatever it looks like, so '--dir --telnet' sets the
// directory to '--telnet' and leaves telnet off. The first '--' is dropped and ends the options; a
// second one is kept. After the third number arguments stay as they are, and the notice names the
// first ignored option and counts the others: in the appended record and log row that is
// '--record=/etc/passwd' and 1 more, with the plain x left out of the count.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsOrder,
    ::testing::Values(
        OrderCase{"Plain", {"5", "100", "50"}, {"5", "100", "50"}, "", false},
        OrderCase{"OptionsFirst",
                  {"--dir", "/g", "--telnet", "0", "1", "2"},
                  {"0", "1", "2"},
                  "/g",
                  true},
        // After the third number nothing is an option: a board may append the caller's text.
        OrderCase{"OptionsLastAreIgnored",
                  {"0", "300", "80", "--dir", "/g"},
                  {"0", "300", "80", "--dir", "/g"},
                  "",
                  false,
                  "gagspinner: ignored after the three numbers: '--dir' (options go before the "
                  "numbers)"},
        OrderCase{"AppendedRecordAndLogAreIgnored",
                  {"0", "--telnet", "300", "80", "--record=/etc/passwd", "x", "--log=/tmp/l"},
                  {"0", "300", "80", "--record=/etc/passwd", "x", "--log=/tmp/l"},
                  "",
                  true,
                  "gagspinner: ignored after the three numbers: '--record=/etc/passwd' and 1 more "
                  "(options go before the numbers)"},
        OrderCase{"UnknownAfterNumbersIsIgnored",
                  {"0", "300", "80", "--colour"},
                  {"0", "300", "80", "--colour"},
                  "",
                  false,
                  "gagspinner: ignored after the three numbers: '--colour' (options go before the "
                  "numbers)"},
        OrderCase{"AControlInAnIgnoredOptionIsNotShown",
                  {"1", "2", "3", "-\x1b[2J"},
                  {"1", "2", "3", "-\x1b[2J"},
                  "",
                  false,
                  "gagspinner: ignored after the three numbers: '-?[2J' (options go before the "
                  "numbers)"},
        OrderCase{"DoubleDashAfterTheNumbersIsIgnoredToo",
                  {"1", "2", "3", "--", "--dir", "x"},
                  {"1", "2", "3", "--", "--dir", "x"},
                  "",
                  false,
                  "gagspinner: ignored after the three numbers: '--dir' (options go before the "
                  "numbers)"},
        OrderCase{"OptionsBetween",
                  {"0", "--dir=/g", "300", "--telnet", "80"},
                  {"0", "300", "80"},
                  "/g",
                  true},
        OrderCase{"ShortOptionBetween", {"0", "-D", "node1", "0", "0"}, {"0", "0", "0"}, "", false},
        OrderCase{"ShortOptionLastIsIgnored",
                  {"1", "2", "3", "-h"},
                  {"1", "2", "3", "-h"},
                  "",
                  false,
                  "gagspinner: ignored after the three numbers: '-h' (options go before the "
                  "numbers)"},
        OrderCase{"NegativeNumbers", {"5", "-1", "-1"}, {"5", "-1", "-1"}, "", false},
        OrderCase{"NegativeFirst", {"--local", "-3", "--telnet"}, {"-3"}, "", true},
        OrderCase{"NegativeAfterOption",
                  {"--telnet", "-32769", "-0", "-7x"},
                  {"-32769", "-0", "-7x"},
                  "",
                  true},
        OrderCase{"LoneDash", {"-", "1"}, {"-", "1"}, "", false},
        OrderCase{"DoubleDashEndsOptions",
                  {"--local", "--", "--telnet", "2"},
                  {"--telnet", "2"},
                  "",
                  false},
        OrderCase{"DoubleDashAfterNumbers",
                  {"1", "2", "--", "--dir", "x"},
                  {"1", "2", "--dir", "x"},
                  "",
                  false},
        OrderCase{"OnlySecondDoubleDashKept", {"--", "--", "1"}, {"--", "1"}, "", false},
        OrderCase{
            "ExtraArgumentsKept", {"1", "2", "3", "x", "y"}, {"1", "2", "3", "x", "y"}, "", false},
        OrderCase{"FewerThanThree", {"--telnet", "7"}, {"7"}, "", true},
        OrderCase{"NoneAtAll", {"--local"}, {}, "", false},
        OrderCase{"ValueLooksLikeDoorArgument", {"--dir", "5", "6"}, {"6"}, "5", false},
        OrderCase{
            "ValueLooksLikeOption", {"1", "--dir", "--telnet", "2"}, {"1", "2"}, "--telnet", false},
        OrderCase{"EmptyArgument", {"", "1"}, {"", "1"}, "", false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(OptionsParse, ReadsEveryOptionInBothSpellings) {
  const Args every = {"-D",
                           "/bbs/node1",
                           "--dir",
                           "/opt/gag",
                           "--charset",
                           "utf8",
                           "--joke-charset",
                           "utf-8",
                           "--graphics",
                           "plain",
                           "--telnet",
                           "--idle-limit",
                           "0",
                           "--time-limit",
                           "30",
                           "--local",
                           "--record",
                           "out.cast",
                           "--log",
                           "runs.log",
                           "--connect",
                           "127.0.0.1:2323",
                           "--explain",
                           "--seen",
                           "seen.txt",
                           "-h",
                           "--version",
                           "1",
                           "2",
                           "3"};
  const Args attached = {"--dropfile=/bbs/door.sys", "--dir=gag", "--charset=CP437",
                        "--joke-charset=cp437", "--idle-limit=120", "--time-limit=0",
                        "--record=r.cast", "--log=r.log", "--seen-keep=9",
                        "--seen-caller=Sysop", "--node=16", "--help"};
  // Every option --help lists is in one of the two: an option added to the table is tested here.
  std::istringstream help(usageText("gagspinner"));
  for (std::string line; std::getline(help, line);) {
    const std::size_t at = line.find("--");
    if (!line.starts_with("  -") || at == std::string::npos) continue;
    const std::string name = line.substr(at, line.find(' ', at) - at);
    const bool given =
        std::find(every.begin(), every.end(), name) != every.end() ||
        std::any_of(attached.begin(), attached.end(),
                    [&](const std::string& arg) { return arg == name || arg.starts_with(name + "="); });
    EXPECT_TRUE(given) << name << " is in --help but not in this test";
  }
  OptionsResult a = parse(every);
  ASSERT_EQ(a.error, "");
  EXPECT_EQ(a.options.dropFile, "/bbs/node1");
  EXPECT_EQ(a.options.connect->text(), "127.0.0.1:2323");
  EXPECT_TRUE(a.options.explain);
  EXPECT_EQ(a.options.directory, "/opt/gag");
  EXPECT_EQ(a.options.charset, Charset::kUtf8);
  EXPECT_EQ(a.options.jokeCharset, JokeCharset::kUtf8);
  EXPECT_EQ(a.options.graphics, Graphics::kPlain);
  EXPECT_TRUE(a.options.telnet);
  EXPECT_EQ(a.options.idleLimitSeconds, 0);
  EXPECT_EQ(a.options.timeLimitMinutes, 30);
  EXPECT_TRUE(a.options.local);
  EXPECT_EQ(a.options.recordPath, "out.cast");
  EXPECT_EQ(a.options.logPath, "runs.log");
  EXPECT_EQ(a.options.seenPath, "seen.txt");
  EXPECT_TRUE(a.options.help);
  EXPECT_TRUE(a.options.version);

  OptionsResult b = parse(attached);
  ASSERT_EQ(b.error, "");
  EXPECT_EQ(b.options.dropFile, "/bbs/door.sys");
  EXPECT_EQ(b.options.directory, "gag");
  EXPECT_EQ(b.options.charset, Charset::kCodePage);
  EXPECT_EQ(b.options.jokeCharset, JokeCharset::kCp437);
  EXPECT_EQ(b.options.idleLimitSeconds, 120);
  EXPECT_EQ(b.options.timeLimitMinutes, 0);
  EXPECT_EQ(b.options.recordPath, "r.cast");
  EXPECT_EQ(b.options.logPath, "r.log");
  EXPECT_EQ(b.options.seenKeep, 9);
  EXPECT_EQ(b.options.seenCaller, "Sysop");
  EXPECT_EQ(b.options.node, 16);
  EXPECT_TRUE(b.options.help);
  EXPECT_FALSE(b.options.telnet);
  EXPECT_FALSE(b.options.local);
  EXPECT_FALSE(b.options.version);
}

TEST(OptionsParse, DefaultsWhenNothingIsGiven) {
  OptionsResult result = parse({"1", "2", "3"});
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.options.dropFile, "");
  EXPECT_FALSE(result.options.directory.has_value());
  EXPECT_EQ(result.options.charset, Charset::kAuto);
  EXPECT_EQ(result.options.jokeCharset, JokeCharset::kAuto);
  EXPECT_FALSE(result.options.idleLimitSeconds.has_value());
  EXPECT_FALSE(result.options.timeLimitMinutes.has_value());
  EXPECT_EQ(result.options.seenPath, "");
  EXPECT_EQ(result.options.seenKeep, 5);
  EXPECT_EQ(result.options.seenCaller, "");
  EXPECT_EQ(result.options.node, std::nullopt);
}

// The argument after -D is taken as its value without a look at the dash, and an attached value
// starts after the first equals sign, so '--dir=a=b' gives 'a=b'.
TEST(OptionsParse, ValueMayStartWithADashOrHoldAnEqualsSign) {
  OptionsResult result = parse({"-D", "-odd-name", "--dir=a=b", "1"});
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.options.dropFile, "-odd-name");
  EXPECT_EQ(result.options.directory, "a=b");
}

struct BadCase {
  const char* name;
  Args args;
  // The whole line, program name included, since the comparison is exact.
  std::string error;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class OptionsErrors : public ::testing::TestWithParam<BadCase> {};

// Only the error is compared; what the options hold after a failed parse is left open.
TEST_P(OptionsErrors, GivesOneClearLine) {
  OptionsResult result = parse(GetParam().args);
  EXPECT_EQ(result.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsErrors,
    ::testing::Values(
        BadCase{"Unknown", {"--colour", "1"}, "gagspinner: unknown option '--colour' (see --help)"},
        BadCase{"UnknownShort", {"-x"}, "gagspinner: unknown option '-x' (see --help)"},
        BadCase{"ShortWithEquals", {"-D=x"}, "gagspinner: unknown option '-D=x' (see --help)"},
        BadCase{"MissingValue", {"--dir"}, "gagspinner: --dir needs a directory"},
        BadCase{"EmptyAttachedValue", {"--dropfile=", "1"}, "gagspinner: --dropfile needs a path"},
        BadCase{"MissingShortValue", {"-D"}, "gagspinner: -D needs a path"},
        BadCase{"LogMissingValue", {"1", "2", "--log"}, "gagspinner: --log needs a file name"},
        BadCase{"BadCharset",
                {"--charset", "latin3"},
                "gagspinner: --charset needs utf8 or a code page (cp437, cp850, cp866, koi8-r, "
                "iso-8859-2, ...), not 'latin3'"},
        BadCase{"AutoIsNoCharset",
                {"--charset", "auto"},
                "gagspinner: --charset needs utf8 or a code page (cp437, cp850, cp866, koi8-r, "
                "iso-8859-2, ...), not 'auto'"},
        BadCase{"BadJokeCharset",
                {"--joke-charset", "latin3"},
                "gagspinner: --joke-charset needs auto, utf-8 or a code page (cp437, cp866, "
                "koi8-r, windows-1251, iso-8859-2, ...), not 'latin3'"},
        BadCase{"IdleNotNumber",
                {"--idle-limit", "x", "1"},
                "gagspinner: --idle-limit needs a whole number of seconds, not 'x'"},
        BadCase{"IdleNegative",
                {"--idle-limit=-5"},
                "gagspinner: --idle-limit needs a whole number of seconds, not '-5'"},
        BadCase{"IdleFraction",
                {"--idle-limit", "1.5"},
                "gagspinner: --idle-limit needs a whole number of seconds, not '1.5'"},
        BadCase{"IdleTrailingJunk",
                {"--idle-limit", "10s"},
                "gagspinner: --idle-limit needs a whole number of seconds, not '10s'"},
        BadCase{"IdleOverflow",
                {"--idle-limit", "99999999999"},
                "gagspinner: --idle-limit needs a whole number of seconds, not '99999999999'"},
        BadCase{"TimeNegative",
                {"--time-limit", "-1"},
                "gagspinner: --time-limit needs a whole number of minutes, 0 or more, not '-1'"},
        BadCase{"TimeText",
                {"--time-limit=soon"},
                "gagspinner: --time-limit needs a whole number of minutes, 0 or more, not 'soon'"},
        BadCase{"SeenKeepZero",
                {"--seen-keep", "0"},
                "gagspinner: --seen-keep needs a whole number from 1 to 100, not '0'"},
        BadCase{"SeenKeepPastTheMost",
                {"--seen-keep=101"},
                "gagspinner: --seen-keep needs a whole number from 1 to 100, not '101'"},
        BadCase{"SeenCallerEmpty", {"--seen-caller="}, "gagspinner: --seen-caller needs a name"},
        BadCase{"NodeZero",
                {"--node", "0"},
                "gagspinner: --node needs a whole number from 1 to 65535, not '0'"},
        BadCase{"NodeInHexadecimal",
                {"--node=1F"},
                "gagspinner: --node needs a whole number from 1 to 65535, not '1F'"},
        BadCase{"NodeMissing", {"--node"}, "gagspinner: --node needs a whole number from 1 to 65535"},
        BadCase{"TimeMissing",
                {"--time-limit"},
                "gagspinner: --time-limit needs a whole number of minutes, 0 or more"},
        BadCase{"FlagWithValue", {"--telnet=yes"}, "gagspinner: --telnet takes no value"},
        BadCase{"UnknownBetweenNumbers",
                {"0", "300", "-x", "80"},
                "gagspinner: unknown option '-x' (see --help)"},
        BadCase{"ValueMissingBeforeTheLastNumber", {"1", "2", "-D"}, "gagspinner: -D needs a path"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(OptionsUsage, ListsEveryOptionOnItsOwnLine) {
  std::istringstream text(usageText("gagspinner"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("gagspinner [options] JOKE_COUNT LINE_DELAY FRAME_DELAY"),
            std::string::npos);
  for (const char* option :
       {"--dropfile", "--dir", "--charset", "--joke-charset", "--telnet", "--idle-limit",
        "--time-limit", "--local", "--record", "--log", "--connect", "--explain", "--node", "--help",
        "--version"}) {
    int count = 0;
    for (const std::string& line : lines) {
      if (line.rfind(std::string("  ") + option, 0) == 0 ||
          line.find(std::string(", ") + option) != std::string::npos) {
        ++count;
      }
    }
    EXPECT_EQ(count, 1) << option;
  }
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
  // Every option's description starts in one column, whoever added the option.
  std::size_t column = std::string::npos;
  for (const std::string& line : lines) {
    if (!line.starts_with("  -")) continue;
    const std::size_t gap = line.find("  ", 2);
    ASSERT_NE(gap, std::string::npos) << line;
    const std::size_t description = line.find_first_not_of(' ', gap);
    if (column == std::string::npos) column = description;
    EXPECT_EQ(description, column) << line;
  }
  EXPECT_NE(column, std::string::npos);
}

// A file name can be put straight behind the result. Without a directory the prefix is empty and
// not '/', which would turn a relative name into one at the root. A slash already at the end is
// not doubled, and the root itself stays '/'.
TEST(OptionsDirectoryPrefix, AddsTheSlashOnlyWhenMissing) {
  EXPECT_EQ(directoryPrefix(std::nullopt), "");
  EXPECT_EQ(directoryPrefix("/opt/gag"), "/opt/gag/");
  EXPECT_EQ(directoryPrefix("/opt/gag/"), "/opt/gag/");
  EXPECT_EQ(directoryPrefix("/"), "/");
  EXPECT_EQ(directoryPrefix("rel"), "rel/");
}

}  // namespace
}  // namespace gag

#include "launch/response_file.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "launch/options.h"

namespace gag {
namespace {

using Args = std::vector<std::string>;

// The files a case's response files name; a name that is not here cannot be read.
const std::map<std::string, std::string> kFiles = {
    {"/srv/bbs/gs.opts",
     "# Gag Spinner on WWIV\n--dir /srv/bbs/doors/gagspinner\n\n--log /srv/wwiv/logs/gs.log\n"},
    {"crlf.opts", "--telnet\r\n  --idle-limit 60  \r\n"},
    {"spaces.opts", "--log /srv/my logs/gag spinner.log\n--dir=/srv/a b\n"},
    {"tabs.opts", "\t--log \t /srv/logs/gs.log\t \n--dir\t/srv/gag \r\n"},
    {"numbers.opts", "0\n300\n80\n"},
    {"outer.opts", "--telnet\n@inner.opts\n"},
    {"inner.opts", "--local\n"},
    {"loop.opts", "@loop.opts\n"},
    {"empty.opts", ""},
    {"typo.opts", "--dri /srv\n"},
    {"binary.opts", std::string("--telnet\n\0\n", 11)},
    {"huge.opts", std::string(kMaxResponseFileBytes + 1, '\n')},
    {"dashes.opts", "--log gs.log\n--\n"},
};

// The lookup is by exact path, without the "@": "@inner.opts" inside outer.opts must reach here as
// "inner.opts", with no folder put before it.
std::optional<std::string> readFake(const std::string& path, std::string& error) {
  const auto found = kFiles.find(path);
  if (found == kFiles.end()) {
    // The Missing case expects this text at the end of the parser's message, so the two must
    // change together.
    error = "No such file or directory";
    return std::nullopt;
  }
  return found->second;
}

OptionsResult parse(const Args& args) {
  // The program name takes slot 0, as in a real argv, so a case lists just what follows it.
  std::vector<const char*> argv = {"gagspinner"};
  // The pointers lead into the strings of `args`, so the loop must bind by reference: a copy would
  // be gone before parseOptions reads it.
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return parseOptions(static_cast<int>(argv.size()), argv.data(), readFake);
}

// What a case's options come to, as one line to compare.
std::string summary(const OptionsResult& r) {
  const HostOptions& o = r.options;
  // An unset directory or idle limit shows as "-", which keeps an idle limit set to 0 ("idle=0")
  // apart from none; an empty log path leaves nothing after "log=". The value of -D is not in the
  // line, so no case checks it.
  std::string line = "dir=" + o.directory.value_or("-") + " log=" + o.logPath +
                     " telnet=" + (o.telnet ? "1" : "0") + " local=" + (o.local ? "1" : "0") +
                     " idle=" + (o.idleLimitSeconds ? std::to_string(*o.idleLimitSeconds) : "-") +
                     " door=";
  // Starts at 1 because doorArgs[0] is the program name: {"gagspinner", "0", "300", "80"} gives
  // "0,300,80". An empty list adds nothing.
  for (std::size_t i = 1; i < o.doorArgs.size(); ++i) line += (i > 1 ? "," : "") + o.doorArgs[i];
  return line;
}

// The cases fill these fields by position, so their order matters.
struct ResponseCase {
  const char* name;
  Args args;
  std::string options;  // summary(); checked when `error` is empty
  std::string error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ResponseCase; without it a failure would print the parameter's raw bytes.
void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.name; }

class ResponseFiles : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(ResponseFiles, OptionsFromTheFileStandWhereItIsNamed) {
  const ResponseCase& c = GetParam();
  const OptionsResult result = parse(c.args);
  EXPECT_EQ(result.error, c.error);
  // A case that expects an error says nothing about the options, so they are left uncompared.
  if (c.error.empty()) {
    EXPECT_EQ(summary(result), c.options);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseFiles,
    ::testing::Values(
        ResponseCase{"WwivsShortField",
                     {"@/srv/bbs/gs.opts", "-D", "/wwiv/e/1/door32.sys", "0", "300", "80"},
                     "dir=/srv/bbs/doors/gagspinner log=/srv/wwiv/logs/gs.log telnet=0 local=0 "
                     "idle=- door=0,300,80",
                     ""},
        ResponseCase{"BetweenTheNumbers",
                     {"0", "@crlf.opts", "300", "80"},
                     "dir=- log= telnet=1 local=0 idle=60 door=0,300,80",
                     ""},
        ResponseCase{"ValuesKeepTheirBlanks",
                     {"@spaces.opts", "1", "2", "3"},
                     "dir=/srv/a b log=/srv/my logs/gag spinner.log telnet=0 local=0 idle=- "
                     "door=1,2,3",
                     ""},
        // Blanks and tabs around a value are the editor's, not the path's: " /srv/..." would be
        // a relative path.
        ResponseCase{"BlanksAndTabsAroundAValue",
                     {"@tabs.opts", "1", "2", "3"},
                     "dir=/srv/gag log=/srv/logs/gs.log telnet=0 local=0 idle=- door=1,2,3",
                     ""},
        ResponseCase{"LinesThatAreNoOptions",
                     {"@numbers.opts"},
                     "dir=- log= telnet=0 local=0 idle=- door=0,300,80",
                     ""},
        ResponseCase{"OneNamesAnother",
                     {"@outer.opts", "1", "2", "3"},
                     "dir=- log= telnet=1 local=1 idle=- door=1,2,3",
                     ""},
        ResponseCase{"EmptyFile",
                     {"@empty.opts", "1", "2", "3"},
                     "dir=- log= telnet=0 local=0 idle=- door=1,2,3",
                     ""},
        // After the third number a board may append the caller's own text: an "@name" there
        // is the caller's, never a file the door reads.
        ResponseCase{"AfterTheNumbersItIsTheCallers",
                     {"0", "300", "80", "@/srv/bbs/gs.opts"},
                     "dir=- log= telnet=0 local=0 idle=- door=0,300,80,@/srv/bbs/gs.opts",
                     ""},
        ResponseCase{"AfterTheDoubleDashItIsTheDoors",
                     {"--", "@/srv/bbs/gs.opts"},
                     "dir=- log= telnet=0 local=0 idle=- door=@/srv/bbs/gs.opts",
                     ""},
        ResponseCase{"LoneAtIsAnArgument",
                     {"@", "1", "2"},
                     "dir=- log= telnet=0 local=0 idle=- door=@,1,2",
                     ""},
        ResponseCase{"Missing",
                     {"@/srv/bbs/missing.opts", "0", "300", "80"},
                     "",
                     "gagspinner: @/srv/bbs/missing.opts: cannot be read: No such file or "
                     "directory"},
        ResponseCase{"UnknownOptionInIt",
                     {"@typo.opts", "0", "300", "80"},
                     "",
                     "gagspinner: unknown option '--dri' (see --help)"},
        ResponseCase{"NamesItself",
                     {"@loop.opts"},
                     "",
                     "gagspinner: @loop.opts: more than 16 response files (does one name "
                     "itself?)"},
        ResponseCase{"Binary",
                     {"@binary.opts"},
                     "",
                     "gagspinner: @binary.opts: holds binary data (NUL bytes), not options"},
        ResponseCase{
            "TooLarge", {"@huge.opts"}, "", "gagspinner: @huge.opts: is too large (over 64 KiB)"},
        // Spliced in, it would make the command line's --explain the door's JOKE_COUNT.
        ResponseCase{"DoubleDashInIt",
                     {"@dashes.opts", "--explain", "1", "2", "3"},
                     "",
                     "gagspinner: @dashes.opts: '--' ends the options of the whole command line, "
                     "not of the file; leave it out (the file's numbers need none)"}),
    [](const auto& test) { return std::string(test.param.name); });

// The file and the command line naming one option: the last is used, and the sysop told.
TEST(ResponseFiles, AnOptionGivenTwiceIsAWarning) {
  const OptionsResult twice = parse({"@/srv/bbs/gs.opts", "--log", "/tmp/other.log", "1", "2", "3"});
  EXPECT_EQ(twice.error, "");
  EXPECT_EQ(twice.options.logPath, "/tmp/other.log");
  EXPECT_EQ(twice.warnings,
            Args{"gagspinner: --log is given twice, '/srv/wwiv/logs/gs.log' and then "
                 "'/tmp/other.log': the last is used"});
  // The same value twice changes nothing and says nothing.
  EXPECT_EQ(parse({"--log", "a", "--log=a", "1", "2", "3"}).warnings, Args{});
}

// Shares its suite name with the fixture without a clash, because the "Cases" prefix makes the
// parameterized suite "Cases/ResponseFiles".
TEST(ResponseFiles, WithoutAReaderAnAtIsAnArgument) {
  const char* argv[] = {"gagspinner", "@/srv/bbs/gs.opts", "1", "2"};
  const OptionsResult parsed = parseOptions(4, argv);
  ASSERT_EQ(parsed.error, "");
  // The parentheses around Args{...} keep the macro from taking the commas in the braces as
  // separators of its own arguments.
  EXPECT_EQ(parsed.options.doorArgs, (Args{"gagspinner", "@/srv/bbs/gs.opts", "1", "2"}));
}

}  // namespace
}  // namespace gag

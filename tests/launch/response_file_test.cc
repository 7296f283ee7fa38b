#include "launch/response_file.h"

#include <gtest/gtest.h>

#include <map>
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
    {"numbers.opts", "0\n300\n80\n"},
    {"outer.opts", "--telnet\n@inner.opts\n"},
    {"inner.opts", "--local\n"},
    {"loop.opts", "@loop.opts\n"},
    {"empty.opts", ""},
    {"binary.opts", std::string("--telnet\n\0\n", 11)},
    {"huge.opts", std::string(kMaxResponseFileBytes + 1, '\n')},
};

std::optional<std::string> readFake(const std::string& path, std::string& error) {
  const auto found = kFiles.find(path);
  if (found == kFiles.end()) {
    error = "No such file or directory";
    return std::nullopt;
  }
  return found->second;
}

ExpandedArgs expand(const Args& args) {
  std::vector<const char*> argv = {"gagspinner"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return expandResponseFiles(static_cast<int>(argv.size()), argv.data(), readFake);
}

struct ResponseCase {
  const char* name;
  Args args;
  Args expanded;      // Without the program name; checked when `error` is empty.
  std::string error;  // The refusal.
};

void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.name; }

class ResponseFiles : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(ResponseFiles, OptionsFromTheFileStandWhereItIsNamed) {
  const ResponseCase& c = GetParam();
  const ExpandedArgs result = expand(c.args);
  EXPECT_EQ(result.error, c.error);
  Args expected = {"gagspinner"};
  if (c.error.empty()) expected.insert(expected.end(), c.expanded.begin(), c.expanded.end());
  EXPECT_EQ(result.args, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseFiles,
    ::testing::Values(
        ResponseCase{"WwivsShortField",
                     {"@/srv/bbs/gs.opts", "-D", "/wwiv/e/1/door32.sys", "0", "300", "80"},
                     {"--dir", "/srv/bbs/doors/gagspinner", "--log", "/srv/wwiv/logs/gs.log", "-D",
                      "/wwiv/e/1/door32.sys", "0", "300", "80"},
                     ""},
        ResponseCase{"AnywhereOnTheLine",
                     {"0", "@crlf.opts", "300", "80"},
                     {"0", "--telnet", "--idle-limit", "60", "300", "80"},
                     ""},
        ResponseCase{"ValuesKeepTheirBlanks",
                     {"@spaces.opts"},
                     {"--log", "/srv/my logs/gag spinner.log", "--dir=/srv/a b"},
                     ""},
        ResponseCase{"LinesThatAreNoOptions", {"@numbers.opts"}, {"0", "300", "80"}, ""},
        ResponseCase{"OneNamesAnother", {"@outer.opts"}, {"--telnet", "--local"}, ""},
        ResponseCase{"EmptyFile", {"@empty.opts", "1"}, {"1"}, ""},
        ResponseCase{"AfterTheDoubleDashItIsTheDoors",
                     {"--", "@/srv/bbs/gs.opts"},
                     {"--", "@/srv/bbs/gs.opts"},
                     ""},
        ResponseCase{"LoneAtIsAnArgument", {"@", "1"}, {"@", "1"}, ""},
        ResponseCase{"Missing",
                     {"@/srv/bbs/missing.opts", "0", "300", "80"},
                     {},
                     "gagspinner: @/srv/bbs/missing.opts: cannot be read: No such file or "
                     "directory"},
        ResponseCase{"NamesItself", {"@loop.opts"}, {},
                     "gagspinner: @loop.opts: response files nest more than 8 deep"},
        ResponseCase{"Binary", {"@binary.opts"}, {},
                     "gagspinner: @binary.opts: holds binary data (NUL bytes), not options"},
        ResponseCase{"TooLarge", {"@huge.opts"}, {},
                     "gagspinner: @huge.opts: is too large (over 64 KiB)"}),
    [](const auto& test) { return std::string(test.param.name); });

// What the file gives is parsed as if typed: an unknown option in it is refused as one.
TEST(ResponseFiles, TheirOptionsParseAsTheCommandLinesOwn) {
  const ExpandedArgs expanded = expand({"@/srv/bbs/gs.opts", "0", "300", "80"});
  ASSERT_EQ(expanded.error, "");
  std::vector<const char*> argv;
  for (const std::string& arg : expanded.args) argv.push_back(arg.c_str());
  const OptionsResult parsed = parseOptions(static_cast<int>(argv.size()), argv.data());
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.directory, "/srv/bbs/doors/gagspinner");
  EXPECT_EQ(parsed.options.logPath, "/srv/wwiv/logs/gs.log");
  EXPECT_EQ(parsed.options.doorArgs, (Args{"gagspinner", "0", "300", "80"}));
}

}  // namespace
}  // namespace gag

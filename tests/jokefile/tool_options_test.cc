/*
 * Runs argument lists through parseToolOptions() and checks either the options it fills in or the
 * form of its error. An empty error means success, so the accepting tests assert that before they
 * look at the options. The refusing test leaves the exact wording free and holds each message to
 * one line that starts with the tool's name.
 */
#include "jokefile/tool_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gag::test {
namespace {

using jokes::ImportSource;
using jokes::JokeCharset;
using jokes::ToolOptions;
using jokes::ToolOptionsResult;

// Puts the program's name in front, as main() would receive it. The list is taken by value, so the
// caller's copy keeps its length.
ToolOptionsResult parse(std::vector<const char*> args) {
  args.insert(args.begin(), "gagspinner-jokes");
  return jokes::parseToolOptions(static_cast<int>(args.size()), args.data());
}

TEST(ToolOptions, CheckAndImportTakeTheirOptionsAnywhere) {
  // A lone dash is a file name, and after the double dash even --odd is one, so three files come
  // out in the order given.
  const auto check = parse({"check", "a.txt", "--joke-charset", "utf-8", "-", "--", "--odd"});
  ASSERT_EQ(check.error, "");
  EXPECT_EQ(check.options.command, ToolOptions::Command::kCheck);
  EXPECT_EQ(check.options.charset, JokeCharset::kUtf8);
  EXPECT_EQ(check.options.files, (std::vector<std::string>{"a.txt", "-", "--odd"}));

  const auto import =
      parse({"import", "--from=paragraphs", "in", "--width", "40", "--utf-8", "--max-rows=20"});
  ASSERT_EQ(import.error, "");
  EXPECT_EQ(import.options.command, ToolOptions::Command::kImport);
  EXPECT_EQ(import.options.from, ImportSource::kParagraphs);
  EXPECT_EQ(import.options.width, 40);
  EXPECT_EQ(import.options.maxRows, 20);
  EXPECT_EQ(parse({"import", "in"}).options.maxRows, 0) << "no limit unless asked";
  EXPECT_TRUE(import.options.utf8Output);
  EXPECT_EQ(import.options.files, std::vector<std::string>{"in"});
}

TEST(ToolOptions, MistakesAreOneLineNamingTheTool) {
  // Where the mistake is in an option's value, a file is still given, so that a missing file
  // cannot be the cause.
  const std::vector<std::vector<const char*>> bad = {
      {},
      {"lint", "f"},
      {"check"},
      {"check", "--joke-charset", "latin3", "f"},
      {"check", "--joke-charset"},
      {"check", "--width", "40", "f"},  // an import option
      {"import", "--width", "77", "f"},
      {"import", "--width", "2", "f"},
      {"import", "--width", "40x", "f"},
      {"import", "--from", "mbox", "f"},
      {"import", "--max-rows", "0", "f"},
      {"import", "--max-rows", "-3", "f"},
      {"check", "--max-rows", "20", "f"},  // an import option
  };
  for (const auto& args : bad) {
    const auto result = parse(args);
    EXPECT_TRUE(result.error.starts_with("gagspinner-jokes: ")) << ::testing::PrintToString(args);
    EXPECT_EQ(result.error.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace gag::test

// The manual pages as man shows them: groff reads every macro and glyph without a warning
// (lintian fails a package on any of them).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace gag::test {
namespace {

// What `command` writes on stdout and stderr.
std::string outputOf(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return "cannot run " + command;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
    out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

TEST(ManPageTest, GroffReadsEachPageWithoutAWarning) {
  if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "no groff (groff-base)";
  for (const char* page : {"gagspinner.1", "gagspinner-jokes.1"}) {
    const std::string path = std::string(GAG_SOURCE_DIR) + "/docs/" + page;
    EXPECT_EQ(outputOf("LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z " + path), "") << page;
  }
}

}  // namespace
}  // namespace gag::test

// Tests that need a tool or data a Debian package brings (telnet, strace, tmux,
// groff, pandoc, the fortune files) skip without it on a developer's machine.
// The test command installs every one of them (tools/deps test) and sets
// GAG_ALL_TOOLS=1: there a missing one is a fault of the set-up, and the test
// fails rather than pass as a skip nobody reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace gag::test {

/// True when the test command asked for every tool (GAG_ALL_TOOLS=1).
inline bool allToolsRequired() {
  const char* value = std::getenv("GAG_ALL_TOOLS");
  return value != nullptr && std::string_view(value) == "1";
}

}  // namespace gag::test

/// When `present` is false: skips the test for want of `what`, or fails it under the test
/// command. Only in a test's own body, as GTEST_SKIP.
#define GAG_NEED_TOOL(present, what)                                                    \
  do {                                                                                  \
    if (!(present)) {                                                                   \
      if (::gag::test::allToolsRequired()) {                                            \
        GTEST_FAIL() << "missing " << what << ", which tools/deps test installs";       \
      } else {                                                                          \
        GTEST_SKIP() << "missing " << what << " (tools/deps test installs it)";         \
      }                                                                                 \
    }                                                                                   \
  } while (0)

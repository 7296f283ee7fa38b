#include "launch/terminal_type.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gag {
namespace {

TEST(TerminalType, PicksTheCharacterSetByFamily) {
  struct Case {
    const char* name;
    std::optional<bool> utf8;
  };
  const std::vector<Case> cases = {
      // Desktop emulators and multiplexers, as telnet clients and bridges name them.
      {"XTERM", true},
      {"xterm-256color", true},
      {"XTERM-KITTY", true},
      {"linux", true},
      {"SCREEN", true},
      {"screen.xterm-256color", true},
      {"tmux-256color", true},
      {"rxvt-unicode-256color", true},
      {"st-256color", true},
      {"alacritty", true},
      {"VT100", true},
      {"vt220", true},
      {"VT102-AM", true},
      // ANSI-BBS terminals and BBS clients.
      {"ANSI", false},
      {"ansi-bbs", false},
      {"ANSI-256COLOR", false},
      {"PCANSI", false},
      {"SyncTERM", false},
      {"NetRunner", false},
      {"mTelnet", false},
      // Nothing to go by: the door keeps its default.
      {"", std::nullopt},
      {"DUMB", std::nullopt},
      {"UNKNOWN", std::nullopt},
      {"NETWORK", std::nullopt},
      {"VT", std::nullopt},
      {"XTERMINATOR", std::nullopt},
      {"STUPID", std::nullopt},
      {"ANSIBLE", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(terminalTakesUtf8(c.name), c.utf8) << c.name;
}

}  // namespace
}  // namespace gag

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

TEST(TerminalType, AsksOnlyBehindTheNamesEveryKindOfTerminalGives) {
  for (const char* open : {"", "ANSI", "ansi", "ANSI-BBS", "VT100", "vt100"}) {
    EXPECT_TRUE(terminalNameLeavesCharsetOpen(open)) << open;
  }
  for (const char* settled : {"XTERM", "SyncTERM", "VT220", "ANSI-256COLOR", "DUMB", "PUTTY"}) {
    EXPECT_FALSE(terminalNameLeavesCharsetOpen(settled)) << settled;
  }
}

// The answer over the name, the name over the setup's own; how it was learnt for the log.
TEST(TerminalType, EncodingFromTheAnswerElseTheNameElseTheSetup) {
  DoorSetup oneDoor;
  oneDoor.charsetFrom = CharsetFrom::kTerminalName;
  DoorSetup boardSocket;  // no name to go by: CP437 unless the terminal says otherwise
  struct Case {
    const char* name;
    const DoorSetup* setup;
    std::string terminal;
    bool asked;
    std::optional<bool> answer;
    bool utf8;
    std::string learnt;
  };
  const Case cases[] = {
      {"fixed", &boardSocket, "", false, std::nullopt, false, ""},
      {"by name", &oneDoor, "XTERM", false, std::nullopt, true, "utf8:name"},
      {"an unknown name", &oneDoor, "DUMB", false, std::nullopt, false, ""},
      {"answered UTF-8 behind ANSI", &oneDoor, "ANSI", true, true, true, "utf8:answer"},
      {"answered CP437 behind VT100", &oneDoor, "VT100", true, false, false, "cp437:answer"},
      {"unanswered: the name's", &oneDoor, "VT100", true, std::nullopt, true, "utf8:unanswered"},
      {"a board's socket answered", &boardSocket, "", true, true, true, "utf8:answer"},
      {"a board's socket unanswered", &boardSocket, "", true, std::nullopt, false,
       "cp437:unanswered"},
  };
  for (const Case& c : cases) {
    const TerminalEncoding got = encodingForTerminal(*c.setup, c.terminal, c.asked, c.answer);
    EXPECT_EQ(got.encoding.utf8, c.utf8) << c.name;
    EXPECT_EQ(describeCharsetLearnt(got), c.learnt) << c.name;
  }
}

}  // namespace
}  // namespace gag

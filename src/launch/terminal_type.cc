#include "launch/terminal_type.h"

#include <string>

namespace gag {
namespace {

// Families of names, each matched as the whole name or as its start followed
// by something other than a letter ("XTERM-256COLOR", "SCREEN.XTERM",
// "RXVT-UNICODE"), so "ST" is not "STUPID".
//
// UTF-8: the terminal emulators of Linux, BSD and macOS desktops and their
// multiplexers, whose own default is UTF-8 and which have no CP437 mode to
// speak of; xterm's name is also what PuTTY, Windows Terminal and the
// browser terminals behind a WebSocket bridge (xterm.js) give. The DEC VT
// names (VT100, VT220, ...) belong here too: the hardware is long gone, and
// what gives those names today is such an emulator, or telnet run from a
// shell with TERM=vt100 in it; none of them shows CP437's upper half.
constexpr std::string_view kUtf8Families[] = {
    "XTERM", "LINUX",  "SCREEN",  "TMUX",    "RXVT",    "URXVT",   "ALACRITTY",
    "FOOT",  "KITTY",  "WEZTERM", "KONSOLE", "GNOME",   "VTE",     "ST",
    "PUTTY", "MINTTY", "CYGWIN",  "ITERM",   "CONTOUR", "GHOSTTY", "MLTERM",
};
// CP437: the ANSI-BBS terminals and the BBS clients that give their own
// name; all draw the PC character set, as the door's art is meant.
constexpr std::string_view kCp437Families[] = {
    "ANSI",      "PCANSI",  "PC-ANSI", "SCOANSI", "SYNCTERM", "CTERM",
    "NETRUNNER", "MTELNET", "QODEM",   "FTELNET", "MAGITERM", "ICY",
};

bool isLetter(char c) { return c >= 'A' && c <= 'Z'; }

bool inFamily(const std::string& name, std::string_view family) {
  return name.starts_with(family) &&
         (name.size() == family.size() || !isLetter(name[family.size()]));
}

std::string upperCase(std::string_view text) {
  std::string name;
  for (char c : text) name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  return name;
}

}  // namespace

std::optional<bool> terminalTakesUtf8(std::string_view terminalType) {
  const std::string name = upperCase(terminalType);
  for (std::string_view family : kCp437Families) {
    if (inFamily(name, family)) return false;
  }
  for (std::string_view family : kUtf8Families) {
    if (inFamily(name, family)) return true;
  }
  // VT100, VT102, VT220, VT320, VT420, VT520 and their variants.
  if (name.size() >= 3 && name.starts_with("VT") && name[2] >= '1' && name[2] <= '9') return true;
  return std::nullopt;
}

bool terminalNameLeavesCharsetOpen(std::string_view terminalType) {
  // PuTTY set to "ANSI" decodes UTF-8 as it always does; Windows' telnet and BBS clients give
  // the same names and draw CP437.
  constexpr std::string_view kEither[] = {"", "ANSI", "ANSI-BBS", "VT100"};
  const std::string name = upperCase(terminalType);
  for (std::string_view either : kEither) {
    if (name == either) return true;
  }
  return false;
}

TerminalEncoding encodingForTerminal(const DoorSetup& setup, std::string_view terminalType,
                                     bool asked, std::optional<bool> utf8Answer) {
  TerminalEncoding result{setup.encoding, CharsetLearnt::kFixed};
  if (asked && utf8Answer) {
    result.encoding.utf8 = *utf8Answer;
    result.learnt = CharsetLearnt::kAnswer;
    return result;
  }
  if (setup.charsetFrom == CharsetFrom::kTerminalName) {
    if (const std::optional<bool> byName = terminalTakesUtf8(terminalType)) {
      result.encoding.utf8 = *byName;
      result.learnt = CharsetLearnt::kName;
    }
  }
  if (asked) result.learnt = CharsetLearnt::kUnanswered;
  return result;
}

std::string describeCharsetLearnt(const TerminalEncoding& encoding) {
  const char* how = nullptr;
  switch (encoding.learnt) {
    case CharsetLearnt::kFixed:
      return "";
    case CharsetLearnt::kName:
      how = "name";
      break;
    case CharsetLearnt::kAnswer:
      how = "answer";
      break;
    case CharsetLearnt::kUnanswered:
      how = "unanswered";
      break;
  }
  return std::string(encoding.encoding.utf8 ? "utf8:" : "cp437:") + how;
}

}  // namespace gag

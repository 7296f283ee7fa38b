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

}  // namespace

std::optional<bool> terminalTakesUtf8(std::string_view terminalType) {
  std::string name;
  for (char c : terminalType) name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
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

EncoderOptions encodingForTerminal(const DoorSetup& setup, std::string_view terminalType) {
  EncoderOptions encoding = setup.encoding;
  if (setup.charsetFrom == CharsetFrom::kTerminalName) {
    encoding.utf8 = terminalTakesUtf8(terminalType).value_or(encoding.utf8);
  }
  return encoding;
}

}  // namespace gag

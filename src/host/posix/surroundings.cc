#include "host/posix/surroundings.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "host/posix/peer_address.h"

namespace gag {

namespace {

// Only a caller's stream connection will do: a board that hands over its
// listening socket or a datagram socket by mistake would otherwise see the
// door end at once, silently, as if the caller had hung up.
bool isStreamSocket(int fd, const struct stat& st) {
  if (!S_ISSOCK(st.st_mode)) return false;
  int type = 0, listening = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
    return false;
  }
  length = sizeof listening;
  return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening == 0;
}

bool descriptorIsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && isStreamSocket(fd, st);
}

// Whether standard input is the controlling terminal of a session this process leads. Asked
// as getsid and tcgetpgrp rather than tcgetsid: qemu-user answers TIOCGSID with 0, so under
// emulation (an ARM door tried on a PC) no terminal would be the door's own; the foreground
// group is told only of a controlling terminal.
bool stdinIsOwnTerminal() { return getsid(0) == getpid() && tcgetpgrp(0) != -1; }

// Whether `device` is /dev/null, /dev/zero or /dev/full. A character device that is no terminal
// is not enough: a pty the caller hung up on while the door started fails isatty too, and that
// caller is a hang-up, not a board that left nobody on standard input.
bool isNullDevice(dev_t device) {
  for (const char* path : {"/dev/null", "/dev/zero", "/dev/full"}) {
    struct stat st {};
    if (stat(path, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device) return true;
  }
  return false;
}

// The codeset part of a locale's name ("en_US.UTF-8", "C.utf8", "de_DE.UTF-8@euro") spells
// UTF-8 in any of the C library's forms: case and hyphens do not count.
bool nameSaysUtf8(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string folded;
  for (const char c : codeset) {
    if (c != '-') folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return folded == "utf8";
}

// Whether the locale the environment gives (LC_ALL, LC_CTYPE, then LANG: the first set and not
// empty) is UTF-8. Its name answers for most: loading a locale costs the door a fifth of its
// start-up (the archive or its files opened and mapped, the converters' cache), so only a name
// that does not say (an alias, another codeset, none) is handed to the C library. A name that
// says UTF-8 is taken at its word even where that locale was never generated (ssh passes the
// client's LANG on): the terminal it came from is UTF-8 all the same.
bool localeIsUtf8() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) {
    return false;
  }
  if (nameSaysUtf8(name)) return true;
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

}  // namespace

Surroundings probeSurroundings() {
  Surroundings around;
  struct stat in {};
  const bool open = fstat(0, &in) == 0;
  around.stdinIsSocket = open && isStreamSocket(0, in);
  around.stdoutIsSocket = descriptorIsSocket(1);
  around.stdoutIsTerminal = isatty(1) == 1;
  around.stdinIsTerminal = isatty(0) == 1;
  around.stdinTerminalIsOwn = around.stdinIsTerminal && stdinIsOwnTerminal();
  winsize window{};
  if (around.stdoutIsTerminal && ioctl(1, TIOCGWINSZ, &window) == 0) around.terminalRows = window.ws_row;
  around.stdinIsPipe = open && S_ISFIFO(in.st_mode);
  // /dev/null or its like (/dev/zero, /dev/full): what a board's socket I/O leaves on a door's
  // standard input.
  around.stdinIsNobody =
      !open || (S_ISCHR(in.st_mode) && !around.stdinIsTerminal && isNullDevice(in.st_rdev));
  // Only output to a terminal depends on the locale (decideSetup).
  if (around.stdoutIsTerminal) {
    around.utf8Locale = localeIsUtf8();
    if (const char* name = std::getenv("TERM")) around.terminalName = name;
  }
  around.isSocket = descriptorIsSocket;
  around.peerOf = peerAddress;
  return around;
}

}  // namespace gag

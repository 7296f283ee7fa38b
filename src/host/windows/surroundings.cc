#include "host/windows/surroundings.h"

#include <windows.h>

#include <cstdlib>

#include "host/windows/caller_socket.h"
#include "host/windows/console_mode.h"

namespace gag {

Surroundings probeSurroundings() {
  Surroundings around;
  around.naming = kWindowsNaming;
  // A board on Windows hands its socket over in the drop file, never as standard input.
  around.stdinIsSocket = false;
  around.stdoutIsTerminal = isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (around.stdoutIsTerminal && GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &screen)) {
    around.terminalRows = screen.srWindow.Bottom - screen.srWindow.Top + 1;
  }
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  around.stdinIsTerminal = isConsole(in);
  // A console has no session to lead: one on standard input is taken as the door's own.
  around.stdinTerminalIsOwn = around.stdinIsTerminal;
  const bool open = in != nullptr && in != INVALID_HANDLE_VALUE;
  around.stdinIsPipe = open && GetFileType(in) == FILE_TYPE_PIPE;
  // The NUL device is a character device that is no console.
  around.stdinIsNobody = !open || (GetFileType(in) == FILE_TYPE_CHAR && !around.stdinIsTerminal);
  // The console's code page plays the locale's part: 65001 shows UTF-8, anything else gets the
  // door's CP437 with the code page switched to 437 for the run.
  around.utf8Locale = around.stdoutIsTerminal && GetConsoleOutputCP() == CP_UTF8;
  // mintty, MSYS2 and Cygwin name their terminal as Unix does; a plain console names none.
  if (around.stdoutIsTerminal) {
    if (const char* name = std::getenv("TERM")) around.terminalName = name;
  }
  around.isSocket = isCallerSocket;
  around.peerOf = callerSocketPeer;
  // The console takes the position request as text and answers nothing.
  around.terminalAnswersCursor = false;
  return around;
}

}  // namespace gag

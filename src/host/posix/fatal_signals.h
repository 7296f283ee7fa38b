// The ways a run dies that no code of the door's returns from: a fatal
// signal (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL), any other signal whose
// default action ends a process (SIGUSR1, SIGXCPU, a real-time signal...) or
// std::terminate. Each puts the terminal's settings and colours back first,
// says why in one line on standard error, and ends the door by that signal or
// with a non-zero status.
#pragma once

#include <termios.h>

namespace gag {

/// Installs the handlers (prepareProcess does, first of all).
void installFatalHandlers();

/// The terminal on `fd` to put back to `saved` if the door dies now.
void rememberTerminal(int fd, const termios& saved);
/// The terminal was put back by the door itself: nothing to do for it any more.
void forgetTerminal();

/// The caller's output (`socket` when it is one), where colours are reset if the door dies; when
/// standard error is that same channel, the reason goes nowhere rather than to the caller.
void rememberCallerOutput(int fd, bool socket);

/// Whether the cursor on the caller's output is hidden now, so that a dying door shows it.
void rememberCursorHidden(bool hidden);

/// While the door is stopped (Ctrl-Z) the shell gets its cursor: `visible` shows a hidden cursor,
/// false hides it again on the way back; async-signal-safe.
void lendCursor(bool visible);

/// Puts the terminal and its colours (and a hidden cursor) back now; async-signal-safe, and safe
/// to call again.
void rescueTerminal();

}  // namespace gag

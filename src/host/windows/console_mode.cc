/*
 * Turns console control events into one waitable stop and switches the console to raw keys and
 * ANSI output for a while. The handler records the reason, then sets the stop event; on a close,
 * logoff or shutdown it also waits for consoleRestored(), which therefore belongs after
 * RawConsole::restore(). RawConsole keeps the old modes and a flag for each change that took
 * effect, so that restore() undoes just those.
 */
#include "host/windows/console_mode.h"

#include <atomic>

namespace gag {

namespace {

std::atomic<ConsoleStop> stop{ConsoleStop::kNone};
HANDLE stopEvent = nullptr;
HANDLE restoredEvent = nullptr;

BOOL WINAPI onConsoleControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      // Stored before the event is set, so a thread the event wakes reads the reason and not
      // kNone.
      stop = ConsoleStop::kInterrupt;
      SetEvent(stopEvent);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends when this handler returns: give the door's thread a moment to
      // put the console back first (Windows allows a handler five seconds).
      stop = ConsoleStop::kClosed;
      SetEvent(stopEvent);
      WaitForSingleObject(restoredEvent, 3000);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void installConsoleStops() {
  if (stopEvent != nullptr) return;
  // Both events must exist before the handler is registered, as it uses them from a thread of its
  // own. Manual reset keeps them signalled, so a wait that begins after the stop still sees it.
  stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  restoredEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

HANDLE consoleStopEvent() { return stopEvent; }

ConsoleStop caughtConsoleStop() { return stop.load(); }

void consoleRestored() {
  if (restoredEvent != nullptr) SetEvent(restoredEvent);
}

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

void RawConsole::enter(HANDLE in, HANDLE out, ConsoleModeOptions options) {
  if (isConsole(in) && GetConsoleMode(in, &savedInMode_)) {
    // Keys one at a time, not echoed; no QuickEdit, whose selection would freeze the door's
    // writes until the sysop clicks again.
    DWORD mode =
        savedInMode_ & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                           ENABLE_QUICK_EDIT_MODE | ENABLE_VIRTUAL_TERMINAL_INPUT);
    // Windows heeds the cleared QuickEdit bit only when this flag is set too.
    mode |= ENABLE_EXTENDED_FLAGS;
    // With processed input Ctrl-C reaches onConsoleControl(); without it the key arrives as byte 3
    // in the input.
    if (options.keepSignalKeys) {
      mode |= ENABLE_PROCESSED_INPUT;
    } else {
      mode &= ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT);
    }
    in_ = in;
    inChanged_ = SetConsoleMode(in, mode) != 0;
  }
  if (isConsole(out) && GetConsoleMode(out, &savedOutMode_)) {
    out_ = out;
    outChanged_ = SetConsoleMode(out, savedOutMode_ | ENABLE_PROCESSED_OUTPUT |
                                          ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    if (options.outputCodePage != 0) {
      savedOutputCp_ = GetConsoleOutputCP();
      // Stays false when the page already matches, which leaves restore() nothing to undo.
      cpChanged_ = savedOutputCp_ != options.outputCodePage &&
                   SetConsoleOutputCP(options.outputCodePage) != 0;
    }
  }
}

void RawConsole::restore() {
  if (inChanged_) SetConsoleMode(in_, savedInMode_);
  if (outChanged_) SetConsoleMode(out_, savedOutMode_);
  if (cpChanged_) SetConsoleOutputCP(savedOutputCp_);
  inChanged_ = outChanged_ = cpChanged_ = false;
}

}  // namespace gag

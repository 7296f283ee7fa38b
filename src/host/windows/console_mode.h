// The local console while the door runs: raw keys, ANSI output, the code page
// the door's bytes are in, and the promise to put all of it back exactly as it
// was however the run ends. Ctrl-C, Ctrl-Break and closing the console window
// become one stop event the host waits on beside the caller's input.
#pragma once

#include <windows.h>

namespace gag {

/// Why the console asked the door to stop; kNone while nothing has.
enum class ConsoleStop { kNone, kInterrupt, kClosed };

/// Installs the console control handler once; later calls do nothing.
void installConsoleStops();
/// A manual-reset event, set once a stop came; waitable beside any other handle.
HANDLE consoleStopEvent();
/// The stop that came so far, or kNone.
ConsoleStop caughtConsoleStop();
/// Tells a waiting close handler that the console is restored and the process may end.
void consoleRestored();

/// What the door changes on the console.
struct ConsoleModeOptions {
  bool keepSignalKeys = false;  ///< Ctrl-C still stops the door (a local run).
  unsigned outputCodePage = 0;  ///< Switch the console's output code page to this; 0: leave it.
};

class RawConsole {
 public:
  RawConsole() = default;
  RawConsole(const RawConsole&) = delete;
  RawConsole& operator=(const RawConsole&) = delete;
  ~RawConsole() { restore(); }

  /// Switches the console on `in` / `out` (either may be no console) and saves what it changed.
  void enter(HANDLE in, HANDLE out, ConsoleModeOptions options);
  /// Puts back every mode and code page enter() changed; does nothing the second time.
  void restore();

 private:
  HANDLE in_ = nullptr;
  HANDLE out_ = nullptr;
  DWORD savedInMode_ = 0;
  DWORD savedOutMode_ = 0;
  UINT savedOutputCp_ = 0;
  bool inChanged_ = false;
  bool outChanged_ = false;
  bool cpChanged_ = false;
};

/// Whether `handle` is a console (input or screen buffer).
bool isConsole(HANDLE handle);

}  // namespace gag

// The Windows host: the caller's socket handed over by the board, or the
// console (or a pipe) for a local run, and the clock (PacedHost reads the
// joke file, as on every platform). It
// paces the door, waits on the caller's input, the console's stop event and
// the clock in one place, and leaves the console and the socket as it found
// them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/end_reason.h"
#include "host/paced_host.h"
#include "host/windows/caller_socket.h"
#include "host/windows/console_mode.h"
#include "host/windows/pipe_reader.h"
#include "host/windows/pipe_writer.h"
#include "host/windows/stop_clock.h"
#include "launch/door_setup.h"
#include "wire/output_encoder.h"
#include "wire/telnet_codec.h"

namespace gag {

class WindowsHost : public PacedHost {
 public:
  /// `sysop`, when given, takes the run's messages for the sysop; else they go to stderr.
  explicit WindowsHost(DoorSetup setup, SysopReport* sysop = nullptr);
  ~WindowsHost() override;
  WindowsHost(const WindowsHost&) = delete;
  WindowsHost& operator=(const WindowsHost&) = delete;

  int run(const Door& door, const EndWork& atEnd = nullptr) override;


 private:
  enum class Input { kNone, kSocket, kConsole, kPipe };

  Millis nowMs() const override;
  bool writeUntil(Millis until) override;
  void pumpInput(Millis timeoutMs) override;
  /// Moves the caller's waiting input into keys_; throws when the input has ended for good.
  void takeInput();
  void takeConsoleKeys();
  void checkStops() override;
  void holdNotice() override;
  bool localScreen() const override;
  ScreenExtent terminalExtent() const override;

  bool refused_ = false;  // the run cannot start (the sysop has been told)
  ConsoleStopClock stopClock_;
  Input input_ = Input::kNone;
  HANDLE in_ = nullptr;
  HANDLE out_ = nullptr;
  bool outIsConsole_ = false;
  CallerSocket socket_;
  std::unique_ptr<PipeReader> pipe_;
  std::unique_ptr<PipeWriter> writer_;  // standard output is a pipe
  RawConsole console_;
  bool inputOpen_ = true;
};

}  // namespace gag

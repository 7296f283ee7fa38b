// The POSIX host: the caller's terminal, pty, pipe or socket, and the clock
// (PacedHost reads the joke file, as on every platform). It paces the door,
// watches for a caller who has gone or gone quiet, and leaves the terminal as
// it found it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/end_reason.h"
#include "host/paced_host.h"
#include "host/posix/caller_channel.h"
#include "host/posix/screen_size.h"
#include "host/posix/stop_clock.h"
#include "host/posix/terminal_mode.h"
#include "launch/door_setup.h"
#include "wire/output_encoder.h"
#include "wire/telnet_codec.h"

namespace gag {

class PosixHost : public PacedHost {
 public:
  /// `sysop`, when given, takes the run's messages for the sysop; else they go to stderr.
  explicit PosixHost(DoorSetup setup, SysopReport* sysop = nullptr);
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  int run(const Door& door, const EndWork& atEnd = nullptr) override;

 private:
  Millis nowMs() const override;
  bool writeUntil(Millis until) override;
  void pumpInput(Millis timeoutMs) override;
  void checkStops() override;
  void holdNotice() override;
  bool localScreen() const override;
  ScreenExtent terminalExtent() const override { return screen_.extent(); }
  void cursorHidingChanged(bool hidden) override;

  CallerChannel channel_{setup_.inFd, setup_.outFd, setup_.socket};
  bool recordFailed_ = false;  // --record could not open its file: the door does not run
  RawTerminal terminal_;
  bool inputOpen_ = true;
  ScreenSize screen_;
  bool ownsStopSignals_ = false;  // installed them, so puts them back at the end
  StopSignalClock stopClock_;
};

}  // namespace gag

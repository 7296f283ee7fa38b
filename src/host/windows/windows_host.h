// The Windows host: the caller's socket handed over by the board, or the
// console (or a pipe) for a local run, the clock, the joke file on disk. It
// paces the door, waits on the caller's input, the console's stop event and
// the clock in one place, and leaves the console and the socket as it found
// them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "host/host_services.h"
#include "host/pause_schedule.h"
#include "host/random.h"
#include "host/session_end.h"
#include "host/text_reader.h"
#include "host/windows/caller_socket.h"
#include "host/windows/console_mode.h"
#include "host/windows/pipe_reader.h"
#include "host/windows/pipe_writer.h"
#include "launch/door_setup.h"
#include "wire/key_input.h"
#include "wire/output_encoder.h"
#include "wire/telnet_codec.h"

namespace gag {

class WindowsHost : public HostServices {
 public:
  explicit WindowsHost(DoorSetup setup);
  ~WindowsHost() override;
  WindowsHost(const WindowsHost&) = delete;
  WindowsHost& operator=(const WindowsHost&) = delete;

  /// Runs `door` against this host, ends the session however it ends, and gives the exit status.
  int run(const std::function<int(HostServices&)>& door);

  void hostPrint(const char* format, const char* argument) override;
  void hostGotoXY(int16_t column, int16_t row) override;
  void hostDelay(int32_t count) override;
  int8_t hostPollKey() override;
  int16_t hostConvertKey(int16_t key) override;
  TextHandle hostOpenText(const char* path, const char* mode) override;
  char* hostReadLine(char* buffer, int16_t size, TextHandle file) override;
  void hostCloseText(TextHandle file) override;
  void hostAfterBanner(uint8_t value) override;
  const char* hostDirectory() override;
  int32_t hostClock() override;
  void hostSeedRandom(uint16_t seed) override;
  int16_t hostRandom() override;
  int16_t hostScreenRows() override;

 private:
  using Millis = int64_t;
  enum class Input { kNone, kSocket, kConsole, kPipe };

  void emit(std::string_view bytes);
  /// Writes everything pending; gives up (and throws) when the caller is gone or a limit is up.
  void flush();
  /// Writes what it can until `until`; true when nothing is left.
  bool flushUntil(Millis until);
  /// Waits up to `timeoutMs` for the caller's input, a stop or room to send, and takes input.
  void pumpInput(Millis timeoutMs);
  /// Moves the caller's waiting input into keys_; throws when the input has ended for good.
  void takeInput();
  void takeConsoleKeys();
  /// Throws SessionEnded when a stop came or a limit is up.
  void checkStops();
  Millis nextLimitAt() const;
  void endSession(EndReason reason);
  /// Waits briefly for the telnet client's window size and terminal type, and takes its charset.
  void awaitTerminalReports();
  /// Keeps a notice on the screen for a while; a key, a stop or a hang-up cuts it short.
  void holdNotice();
  /// Plain attributes and the cursor at column 1 under everything drawn; on the screen's last
  /// row the line end that gets there goes out only when `mayScroll`.
  void leaveScreen(bool mayScroll);

  DoorSetup setup_;
  OutputEncoder encoder_;
  std::string wire_;  // bytes for the caller, after every translation
  std::unique_ptr<TelnetCodec> telnet_;
  std::string startError_;
  Input input_ = Input::kNone;
  HANDLE in_ = nullptr;
  HANDLE out_ = nullptr;
  bool outIsConsole_ = false;
  CallerSocket socket_;
  std::unique_ptr<PipeReader> pipe_;
  std::unique_ptr<PipeWriter> writer_;  // standard output is a pipe
  RawConsole console_;
  KeyInput keys_;
  bool inputOpen_ = true;
  bool callerGone_ = false;
  Millis startedAt_ = 0;
  Millis lastInputAt_ = 0;
  int16_t lowestRow_ = 0;  // the lowest row the door placed the cursor on
  PauseSchedule pauses_;
  bool polledSincePause_ = false;  // the animation polls after every pause; the fade never does
  std::map<TextHandle, std::unique_ptr<TextReader>> files_;
  TextHandle nextFile_ = 1;
  bool reportedOpenFailure_ = false;
  LinearCongruential generator_;
};

}  // namespace gag

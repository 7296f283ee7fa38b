#include "host/windows/windows_host.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/caller_limits.h"
#include "host/closing_notice.h"
#include "host/print_format.h"
#include "host/windows/record_file.h"
#include "launch/terminal_type.h"
#include "wire/code_page.h"

namespace gag {

namespace {

using Millis = int64_t;

DWORD waitMs(Millis ms) { return static_cast<DWORD>(std::clamp<Millis>(ms, 0, 60000)); }

}  // namespace

WindowsHost::WindowsHost(DoorSetup setup, SysopReport* sysop)
    : PacedHost(std::move(setup), sysop) {
  installConsoleStops();
  startedAt_ = lastInputAt_ = nowMs();
  if (setup_.socket) {
    std::string error;
    if (!socket_.open(setup_.inFd, &error)) {
      tellSysop("gagspinner: " + error);
      refused_ = true;
      return;
    }
    input_ = Input::kSocket;
  } else {
    in_ = GetStdHandle(STD_INPUT_HANDLE);
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    outIsConsole_ = isConsole(out_);
    if (GetFileType(out_) == FILE_TYPE_PIPE) writer_ = std::make_unique<PipeWriter>(out_);
    if (isConsole(in_)) {
      input_ = Input::kConsole;
    } else if (in_ != nullptr && in_ != INVALID_HANDLE_VALUE) {
      input_ = Input::kPipe;
      pipe_ = std::make_unique<PipeReader>(in_);
    }
  }
  if (!setup_.recordPath.empty()) {
    std::string error;
    auto file = createRecordFile(setup_.recordPath, &error);
    // Said before the console changes, and before anything is drawn.
    if (!startRecording(setup_.recordPath, std::move(file), error, hostScreenRows())) {
      refused_ = true;
      return;
    }
  }
  if (setup_.telnet) {
    telnet_ = std::make_unique<TelnetCodec>([this](std::string_view bytes) { wire_ += bytes; });
    telnet_->start(setup_.askTerminal);
  }
  // With the caller on a socket, the console (if any) is the board's or the sysop's: left as it
  // is. Otherwise it is the caller's screen, where a code page shows as such only once the
  // console's code page says so.
  if (!setup_.socket) {
    const unsigned page = setup_.encoding.utf8 ? 0 : windowsCodePage(setup_.encoding.codePage);
    console_.enter(in_, out_,
                   ConsoleModeOptions{.keepSignalKeys = !setup_.board, .outputCodePage = page});
  }
}

WindowsHost::~WindowsHost() {
  console_.restore();
  pipe_.reset();
  socket_.close();
  consoleRestored();
}

int WindowsHost::run(const Door& door, const EndWork& atEnd) {
  if (refused_) {
    console_.restore();
    return 2;
  }
  try {
    checkStops();  // no time left: nothing is drawn before the notice
    learnScreen();
    door(*this);
    showCursor();
    startEndBudget();
    // The door leaves the cursor on row 2; a local prompt goes below everything drawn.
    // A plain-text caller's board goes on after the still line, not on it.
    if (hostPlainText() || (!setup_.board && lowestRow_ > 0 && outIsConsole_)) leaveScreen(true);
    flushUntil(endBudgetUntil_);
  } catch (const SessionEnded& end) {
    endSession(end.reason());
  }
  console_.restore();
  socket_.close();
  // Before a close handler that waits is let go: the process ends when it returns.
  doEndWork(atEnd, stopClock_);
  consoleRestored();
  return 0;
}

void WindowsHost::holdNotice() {
  // Boards clear the screen the moment the door is gone.
  const Millis until = nowMs() + kNoticeHoldMs;
  const Millis inputBefore = lastInputAt_;
  const ConsoleStop stopBefore = caughtConsoleStop();
  while (nowMs() < until && lastInputAt_ == inputBefore && caughtConsoleStop() == stopBefore &&
         !callerGone_) {
    try {
      pumpInput(until - nowMs());
    } catch (const SessionEnded&) {
      return;
    }
  }
}

ScreenExtent WindowsHost::terminalExtent() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!outIsConsole_ || !GetConsoleScreenBufferInfo(out_, &info)) return {};
  return {info.srWindow.Bottom - info.srWindow.Top + 1, info.srWindow.Right - info.srWindow.Left + 1};
}

void WindowsHost::checkStops() {
  switch (caughtConsoleStop()) {
    case ConsoleStop::kInterrupt:
      throw SessionEnded(EndReason::kSignal);
    case ConsoleStop::kClosed:
      // A local caller's console is gone with its window; a board's caller is still there.
      if (!setup_.socket) callerGone_ = true;
      throw SessionEnded(setup_.socket ? EndReason::kSignal : EndReason::kHangUp);
    case ConsoleStop::kNone:
      break;
  }
  if (callerGone_) throw SessionEnded(EndReason::kHangUp);
  if (const auto limit = limitReached(setup_, startedAt_, lastInputAt_, nowMs())) {
    throw SessionEnded(*limit);
  }
}

void WindowsHost::pumpInput(Millis timeoutMs) {
  HANDLE handles[2] = {consoleStopEvent(), nullptr};
  DWORD count = 1;
  if (inputOpen_) {
    switch (input_) {
      case Input::kSocket:
        handles[count++] = socket_.event();
        break;
      case Input::kConsole:
        handles[count++] = in_;
        break;
      case Input::kPipe:
        handles[count++] = pipe_->event();
        break;
      case Input::kNone:
        break;
    }
  }
  const DWORD woke = WaitForMultipleObjects(count, handles, FALSE, waitMs(timeoutMs));
  if (woke == WAIT_OBJECT_0 + 1) takeInput();
}

void WindowsHost::takeInput() {
  std::string data;
  bool ended = false;
  switch (input_) {
    case Input::kSocket: {
      socket_.takeEvents();
      char bytes[4096];
      for (;;) {
        const int n = socket_.receive(bytes, sizeof bytes);
        if (n < 0) break;
        if (n == 0) {
          ended = true;
          break;
        }
        data.append(bytes, static_cast<size_t>(n));
      }
      break;
    }
    case Input::kConsole:
      takeConsoleKeys();
      return;
    case Input::kPipe:
      ended = pipe_->take(data);
      break;
    case Input::kNone:
      return;
  }
  if (telnet_ && !data.empty()) {
    std::string typed;
    telnet_->receive(data, typed);
    data.swap(typed);
  }
  takeKeys(data);
  if (ended) {
    // End of input: nobody can press Enter any more. An Enter that came before the end still
    // counts, so a scripted caller ends normally.
    inputOpen_ = false;
    if (!keys_.enterWaiting()) {
      callerGone_ = true;
      throw SessionEnded(EndReason::kHangUp);
    }
  }
}

void WindowsHost::takeConsoleKeys() {
  DWORD waiting = 0;
  while (GetNumberOfConsoleInputEvents(in_, &waiting) && waiting > 0) {
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (!ReadConsoleInputA(in_, records, 64, &got) || got == 0) return;
    std::string data;
    for (DWORD i = 0; i < got; ++i) {
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      if (records[i].EventType != KEY_EVENT || !key.bKeyDown || key.uChar.AsciiChar == 0) continue;
      data.append(std::max<WORD>(key.wRepeatCount, 1), key.uChar.AsciiChar);
    }
    takeKeys(data);
  }
}

bool WindowsHost::writeUntil(Millis until) {
  if (wire_.empty()) return true;
  if (callerGone_) throw SessionEnded(EndReason::kHangUp);
  if (writer_) {
    // One write per frame, waited for no longer than `until` or a stop.
    const Millis now = nowMs();
    switch (writer_->write(wire_, waitMs(std::max<Millis>(until - now, 0)), consoleStopEvent())) {
      case PipeWriter::Result::kWritten:
        wire_.erase(0, writer_->written());
        return wire_.empty();
      case PipeWriter::Result::kPending:
        return false;
      case PipeWriter::Result::kFailed:
        callerGone_ = true;
        wire_.clear();
        throw SessionEnded(EndReason::kHangUp);
    }
  }
  if (input_ != Input::kSocket) {
    // One write per frame. A console takes it at once, a file whole.
    DWORD wrote = 0;
    if (out_ == nullptr || out_ == INVALID_HANDLE_VALUE ||
        !WriteFile(out_, wire_.data(), static_cast<DWORD>(wire_.size()), &wrote, nullptr)) {
      callerGone_ = true;
      wire_.clear();
      throw SessionEnded(EndReason::kHangUp);
    }
    wire_.erase(0, wrote);
    return wire_.empty();
  }
  size_t done = 0;
  while (done < wire_.size()) {
    const int n = socket_.send(wire_.data() + done, wire_.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0) {
      callerGone_ = true;  // reset or aborted: the caller hung up
      wire_.clear();
      throw SessionEnded(EndReason::kHangUp);
    }
    // The caller is not reading: wait for room, but not past a limit, a stop or the going.
    const Millis now = nowMs();
    if (now >= until) break;
    HANDLE handles[2] = {consoleStopEvent(), socket_.event()};
    const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, waitMs(until - now));
    if (woke == WAIT_OBJECT_0) break;
    if (woke == WAIT_OBJECT_0 + 1 && socket_.takeEvents()) {
      // What the caller sent is read now, since the event that told of it is taken.
      wire_.erase(0, done);
      done = 0;
      takeInput();
    }
  }
  wire_.erase(0, done);
  return wire_.empty();
}

WindowsHost::Millis WindowsHost::nowMs() const { return static_cast<Millis>(GetTickCount64()); }

bool WindowsHost::localScreen() const { return !setup_.board && outIsConsole_; }

}  // namespace gag

// Where the Windows door tells the sysop: standard error (a board's console
// or log), held back until the console is restored when that console is the
// very screen a local caller is looking at; --log FILE gets its line appended
// whole.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/sysop_report.h"

namespace gag {

/// Whether `path` names a named pipe (\\.\pipe\NAME, or on another machine).
bool isNamedPipePath(std::string_view path);

/// Takes the last `written` bytes appended through `file`, a line cut short, back out of the
/// file: cut off while they are still its end, else blanked to spaces and a line end. False
/// when they stay as they are.
bool takeBackShortAppend(HANDLE file, DWORD written);

class WindowsSysopLog : public SysopSink {
 public:
  WindowsSysopLog() = default;
  ~WindowsSysopLog() override { releaseHeld(); }
  WindowsSysopLog(const WindowsSysopLog&) = delete;
  WindowsSysopLog& operator=(const WindowsSysopLog&) = delete;

  void setChannel(const DoorSetup& setup) override;
  void deliver(const std::string& line) override;
  void releaseHeld() override;
  bool appendLine(const std::string& path, std::string_view line, EndBudget& budget,
                  std::string* error) override;

 private:
  bool holdBack_ = false;
  std::vector<std::string> held_;
};

}  // namespace gag

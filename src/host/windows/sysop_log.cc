#include "host/windows/sysop_log.h"

#include <windows.h>

#include <cstdio>

#include "host/windows/console_mode.h"
#include "host/windows/seen_store.h"

namespace gag {


void WindowsSysopLog::setChannel(const DoorSetup& setup) {
  // A local run on the console: standard error on that console would write over the joke.
  holdBack_ = !setup.socket && isConsole(GetStdHandle(STD_OUTPUT_HANDLE)) &&
              isConsole(GetStdHandle(STD_ERROR_HANDLE));
}

void WindowsSysopLog::deliver(const std::string& line) {
  if (holdBack_) {
    held_.push_back(line);
    return;
  }
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void WindowsSysopLog::releaseHeld() {
  for (const std::string& line : held_) std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  held_.clear();
}

bool WindowsSysopLog::appendLine(const std::string& path, std::string_view line,
                                 EndBudget& /*budget*/, std::string* error) {
  // Append access alone makes every write land at the end of the file as one piece, whoever
  // else appends at the same time: the lines of nodes ending together do not overwrite each
  // other. A disk file takes the write at once; there is nothing to wait for.
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE |
                            FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = describeWindowsError(GetLastError());
    return false;
  }
  DWORD wrote = 0;
  const BOOL ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
  const DWORD writeError = GetLastError();
  CloseHandle(file);
  if (!ok) {
    *error = describeWindowsError(writeError);
    return false;
  }
  if (wrote != line.size()) {
    *error = "the line was cut short (disk full?)";
    return false;
  }
  return true;
}

}  // namespace gag

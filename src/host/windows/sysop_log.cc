#include "host/windows/sysop_log.h"

#include <windows.h>

#include <cstdio>

#include "host/windows/console_mode.h"
#include "host/windows/seen_store.h"

namespace gag {

// A line cut short must not stay for the next run's line to be glued to. The append handle may
// neither cut the file nor write inside it, so a second handle on the same open file does both;
// reopened from the handle, not the path, it cannot be some other file renamed into place.
bool takeBackShortAppend(HANDLE file, DWORD written) {
  LARGE_INTEGER zero{}, end{};
  if (written == 0 || !SetFilePointerEx(file, zero, &end, FILE_CURRENT) || end.QuadPart < written) {
    return false;
  }
  const LONGLONG start = end.QuadPart - written;
  HANDLE again = ReOpenFile(file, GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  if (again == INVALID_HANDLE_VALUE) return false;
  bool done = false;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(again, &size) && size.QuadPart == end.QuadPart) {
    FILE_END_OF_FILE_INFO cut{};
    cut.EndOfFile.QuadPart = start;
    done = SetFileInformationByHandle(again, FileEndOfFileInfo, &cut, sizeof cut) != FALSE;
  }
  if (!done) {
    // Another node has appended since: blanked in place, which readers take for an empty line.
    // Overwriting takes no new room on a full disk.
    std::string blank(written, ' ');
    blank.back() = '\n';
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(start);
    at.OffsetHigh = static_cast<DWORD>(start >> 32);
    DWORD wrote = 0;
    done = WriteFile(again, blank.data(), written, &wrote, &at) && wrote == written;
  }
  CloseHandle(again);
  return done;
}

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
  // A write that failed part way (ERROR_DISK_FULL) may have left part of the line too.
  if (wrote > 0 && wrote < line.size()) {
    const bool takenBack = takeBackShortAppend(file, wrote);
    CloseHandle(file);
    *error = takenBack ? "the line was cut short (disk full?) and taken back out"
                       : "the line was cut short (disk full?)";
    return false;
  }
  CloseHandle(file);
  if (!ok) {
    *error = describeWindowsError(writeError);
    return false;
  }
  return true;
}

}  // namespace gag

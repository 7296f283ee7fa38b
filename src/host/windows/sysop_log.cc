#include "host/windows/sysop_log.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "host/windows/console_mode.h"
#include "host/windows/pipe_writer.h"
#include "host/windows/seen_store.h"

namespace gag {

bool isNamedPipePath(std::string_view path) {
  // \\SERVER\pipe\NAME, SERVER being "." for this machine; either slash, any case.
  const auto slash = [&](std::size_t at) { return path[at] == '\\' || path[at] == '/'; };
  if (path.size() < 3 || !slash(0) || !slash(1)) return false;
  std::size_t at = 2;
  while (at < path.size() && !slash(at)) ++at;
  if (at == 2 || path.size() < at + 7 || !slash(at + 5)) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if ((path[at + 1 + i] | 0x20) != "pipe"[i]) return false;
  }
  return true;
}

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

namespace {

// A named pipe takes the line as its reader reads it, and its write blocks meanwhile: written
// from a thread of its own, waited for while the budget lasts and not past a stop. Append
// access means nothing to a pipe (it is the right to make another instance): it is opened for
// writing.
bool writeToPipe(const std::string& path, std::string_view line, EndBudget& budget,
                 std::string* error) {
  HANDLE pipe = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) {
    *error = describeWindowsError(GetLastError());
    return false;
  }
  PipeWriter::Result result = PipeWriter::Result::kFailed;
  {
    PipeWriter writer(pipe);
    result = writer.write(line, static_cast<DWORD>(std::min<int64_t>(budget.leftMs(), 60000)),
                          consoleStopEvent());
  }  // a write still going on is cancelled here
  CloseHandle(pipe);
  if (result == PipeWriter::Result::kPending) *error = "its reader stopped reading";
  if (result == PipeWriter::Result::kFailed) *error = "its reader closed the pipe";
  return result == PipeWriter::Result::kWritten;
}

}  // namespace

bool WindowsSysopLog::appendLine(const std::string& path, std::string_view line,
                                 EndBudget& budget, std::string* error) {
  if (isNamedPipePath(path)) return writeToPipe(path, line, budget, error);
  // Append access alone makes every write land at the end of the file as one piece, whoever
  // else appends at the same time: the lines of nodes ending together do not overwrite each
  // other. A disk file takes the write at once; there is nothing to wait for.
  // A link (reparse point) or a device at the path is opened as itself and refused.
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = describeWindowsError(GetLastError());
    return false;
  }
  if (std::string why = refusedForWriting(file); !why.empty()) {
    CloseHandle(file);
    *error = why;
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

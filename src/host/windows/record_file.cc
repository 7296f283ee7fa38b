#include "host/windows/record_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <windows.h>

#include <cerrno>
#include <cstring>

#include "host/windows/console_mode.h"
#include "host/windows/pipe_writer.h"
#include "host/windows/seen_store.h"
#include "host/windows/sysop_log.h"

namespace gag {
namespace {

class WindowsRecordFile : public RecordFile {
 public:
  explicit WindowsRecordFile(int fd) : fd_(fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (GetFileType(handle) == FILE_TYPE_PIPE) pipe_ = std::make_unique<PipeWriter>(handle);
  }
  ~WindowsRecordFile() override {
    pipe_.reset();  // its thread writes to the descriptor's handle
    _close(fd_);
  }
  WindowsRecordFile(const WindowsRecordFile&) = delete;
  WindowsRecordFile& operator=(const WindowsRecordFile&) = delete;

  // A disk file takes each write whole or fails. A pipe's write blocks while its reader does
  // not read, and Windows has no wait for room on it: the writer's thread is waited for, up to
  // `waitMs` and not past a stop; a write still going on then stops the recording.
  Written write(std::string_view bytes, int64_t waitMs) override {
    Written wrote;
    if (pipe_) {
      const auto wait = static_cast<DWORD>(waitMs < 0 ? 0 : waitMs < 60000 ? waitMs : 60000);
      const auto result = pipe_->write(bytes, wait, consoleStopEvent());
      if (result == PipeWriter::Result::kWritten && pipe_->written() == bytes.size()) {
        wrote.count = bytes.size();
      } else if (result == PipeWriter::Result::kFailed) {
        wrote.error = "its reader closed the pipe";
      }
      return wrote;
    }
    while (wrote.count < bytes.size()) {
      const int n = _write(fd_, bytes.data() + wrote.count,
                           static_cast<unsigned>(bytes.size() - wrote.count));
      if (n <= 0) {
        wrote.error = n < 0 ? std::strerror(errno) : "the file takes no more";
        return wrote;
      }
      wrote.count += static_cast<size_t>(n);
    }
    return wrote;
  }

  bool isRegular() const override {
    struct _stat64 info {};
    return _fstat64(fd_, &info) == 0 && (info.st_mode & _S_IFREG) != 0;
  }

  bool cutTo(int64_t size) override {
    return _chsize_s(fd_, size) == 0 && _lseeki64(fd_, size, SEEK_SET) == size;
  }

 private:
  int fd_;
  std::unique_ptr<PipeWriter> pipe_;  // set when the file is a pipe
};

}  // namespace

std::unique_ptr<RecordFile> createRecordFile(const std::string& path, std::string* error) {
  // A link (reparse point) at the path is opened as itself and refused, never followed: in a
  // folder other users may write, it may point at anybody's file. What was there already is
  // emptied only once it is known to be a file of its own, or a named pipe a sysop left.
  const bool pipe = isNamedPipePath(path);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                            nullptr, pipe ? OPEN_EXISTING : OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (error != nullptr) *error = describeWindowsError(GetLastError());
    return nullptr;
  }
  std::string why;
  if (GetFileType(file) != FILE_TYPE_PIPE) {
    why = refusedForWriting(file);
    if (why.empty() && !SetEndOfFile(file)) why = describeWindowsError(GetLastError());
  }
  const int fd = why.empty() ? _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY) : -1;
  if (fd < 0) {
    CloseHandle(file);
    if (error != nullptr) *error = why.empty() ? std::strerror(errno) : why;
    return nullptr;
  }
  return std::make_unique<WindowsRecordFile>(fd);
}

}  // namespace gag

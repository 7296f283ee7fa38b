#include "host/windows/record_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace gag {
namespace {

class WindowsRecordFile : public RecordFile {
 public:
  explicit WindowsRecordFile(int fd) : fd_(fd) {}
  ~WindowsRecordFile() override { _close(fd_); }
  WindowsRecordFile(const WindowsRecordFile&) = delete;
  WindowsRecordFile& operator=(const WindowsRecordFile&) = delete;

  // A disk file takes each write whole or fails; a pipe as the recording is not waited for
  // beyond what one write takes.
  Written write(std::string_view bytes, int64_t /*waitMs*/) override {
    Written wrote;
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
};

}  // namespace

std::unique_ptr<RecordFile> createRecordFile(const std::string& path, std::string* error) {
  const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                       _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<WindowsRecordFile>(fd);
}

}  // namespace gag
